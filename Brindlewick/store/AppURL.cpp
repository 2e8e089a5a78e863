/*
 * Works out which web app address the shell uses and what its origin and API base are. An override
 * from the user defaults passes through appURLFromOverride(), which answers with the built-in
 * address for anything it does not accept.
 */
#include "Brindlewick/store/AppURL.h"

#include "Brindlewick/store/BWSettingsKeys.h"
#include "platform/InfoDictionary.h"
#include "platform/UserDefaults.h"

#include <QHostAddress>

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only a literal address such as ::1 parses here; other names give a null address, with no
    // lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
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
    // The host comes without brackets, so an IPv6 one gets them back. The port is added only when
    // it is not the scheme's own: https on 443 ends after the host, while http on ::1 with port
    // 8080 ends in [::1]:8080.
    QString origin = scheme + QStringLiteral("://")
        + (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host);
    const int port = url.port(defaultPort);
    if (port != defaultPort)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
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
    // So http on localhost is kept, while http on an ordinary host name falls through to the
    // built-in address.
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
