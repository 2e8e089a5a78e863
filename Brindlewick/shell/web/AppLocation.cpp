/*
 * Derives the web app's addresses from the shared app URL and decides by comparing origins whether
 * a page belongs to it.
 */
#include "Brindlewick/shell/web/AppLocation.h"

#include "Brindlewick/store/AppURL.h"
#include "platform/InfoDictionary.h"

QUrl appURL()
{
    return sharedAppURL();
}

QStringList allowedHosts()
{
    QStringList origins;
    const QString builtIn = originOf(builtInAppURL());
    if (!builtIn.isEmpty())
        origins.append(builtIn);
    const QString current = originOf(appURL());
    // When the current URL has the built-in origin, the list holds it once.
    if (!current.isEmpty() && !origins.contains(current))
        origins.append(current);
    return origins;
}

QUrl urlForPath(const QString& path)
{
    const QUrl base = appURL();
    const QUrl reference(path, QUrl::StrictMode);
    if (!reference.isValid())
        return base;
    return base.resolved(reference);
}

bool isAppHost(const QUrl& url)
{
    const QString origin = originOf(url);
    // A URL without an origin yields an empty string and is refused before the list is built.
    return !origin.isEmpty() && allowedHosts().contains(origin);
}

QString appVersion()
{
    const QVariant version = platform::InfoDictionary::value(QStringLiteral("CFBundleShortVersionString"));
    if (version.typeId() == QMetaType::QString && !version.toString().isEmpty())
        return version.toString();
    return QStringLiteral("0");
}
