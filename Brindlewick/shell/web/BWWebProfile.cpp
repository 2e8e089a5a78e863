/*
 * Builds the one web engine profile on first use, with its own storage and cache folders, and
 * appends the application's name and version to the user agent.
 */
#include "Brindlewick/shell/web/BWWebProfile.h"

#include "Brindlewick/shell/web/AppLocation.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QWebEngineProfile>

namespace BWWebProfile {

QString userAgentSuffix()
{
    return QStringLiteral("Version/26.0 Safari/605.1.15 BrindlewickDesktop/") + appVersion();
}

QWebEngineProfile* shared()
{
    static QWebEngineProfile* profile = [] {
        // The application object must exist before the first call, since it becomes the parent.
        auto* made = new QWebEngineProfile(QStringLiteral("Brindlewick"), QCoreApplication::instance());
        made->setPersistentStoragePath(platform::AppPaths::applicationSupport()
                                       + QStringLiteral("/Brindlewick/WebEngine"));
        made->setCachePath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/Brindlewick/WebEngine"));
        // Session cookies are written to disk too, so a sign-in that rests on one can outlive a
        // restart.
        made->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        made->setHttpUserAgent(made->httpUserAgent() + QLatin1Char(' ') + userAgentSuffix());
        return made;
    }();
    return profile;
}

} // namespace BWWebProfile
