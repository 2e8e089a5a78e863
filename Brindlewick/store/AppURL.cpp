#include "Brindlewick/store/AppURL.h"

#include "Brindlewick/store/BWSettingsKeys.h"
#include "platform/InfoDictionary.h"
#include "platform/UserDefaults.h"

#include <QHostAddress>

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl builtInAppURL()
{
    static const QUrl url(platform::InfoDictionary::builtInWebAppOrigin());
    return url;
}

QUrl appURLFromOverride(const std::optional<QString>& override)
{
    if (!override)
        return builtInAppURL();
    const QUrl url(*override, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return builtInAppURL();
    // Requests carry bearer tokens: plain HTTP is only good for this machine.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return url;
    return builtInAppURL();
}

QUrl sharedAppURL()
{
    return appURLFromOverride(platform::UserDefaults::standard().string(BWSettingsKey::appURL));
}

QUrl apiBaseURL(const QUrl& appURL)
{
    QUrl base = appURL;
    base.setPath(QStringLiteral("/api"));
    base.setQuery(QString());
    base.setFragment(QString());
    if (base.isValid())
        return base;
    QUrl fallback = appURL;
    fallback.setPath(appURL.path() + (appURL.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                     + QStringLiteral("api"));
    return fallback;
}
