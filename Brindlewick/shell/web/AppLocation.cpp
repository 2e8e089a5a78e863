#include "Brindlewick/shell/web/AppLocation.h"

#include "Brindlewick/store/AppURL.h"
#include "platform/InfoDictionary.h"

QUrl appURL()
{
    return sharedAppURL();
}

QString originOf(const QUrl& url)
{
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    int defaultPort = 0;
    if (scheme == QLatin1String("https"))
        defaultPort = 443;
    else if (scheme == QLatin1String("http"))
        defaultPort = 80;
    else
        return {};
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return {};
    QString origin = scheme + QStringLiteral("://")
        + (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host);
    const int port = url.port(defaultPort);
    if (port != defaultPort)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

QStringList allowedHosts()
{
    QStringList origins;
    const QString builtIn = originOf(builtInAppURL());
    if (!builtIn.isEmpty())
        origins.append(builtIn);
    const QString current = originOf(appURL());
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
    return !origin.isEmpty() && allowedHosts().contains(origin);
}

QString appVersion()
{
    const QVariant version = platform::InfoDictionary::value(QStringLiteral("CFBundleShortVersionString"));
    if (version.typeId() == QMetaType::QString && !version.toString().isEmpty())
        return version.toString();
    return QStringLiteral("0");
}
