// What the coordinator does with a brindlewick: link: the main window, the
// quick-capture panel, or the landing of a sign-in callback.
#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/shell/signin/DeepLinkRoute.h"
#include "platform/Logging.h"

void AppCoordinator::followDeepLink(const QString& link)
{
    const std::optional<DeepLinkRoute> route = DeepLinkRoute::parse(link);
    if (!route) {
        qCInfo(lcDeepLink) << "Ignored deep link (unrecognized or malformed)";
        return;
    }
    // The label only: the rest of a link may carry a sign-in code.
    qCInfo(lcDeepLink, "Deep link: %s", qUtf8Printable(DeepLinkRoute::logLabel(link)));
    switch (route->kind) {
    case DeepLinkRoute::Kind::Main:
        mainWindow().show();
        if (route->path)
            mainWindow().navigate(*route->path);
        activate();
        return;
    case DeepLinkRoute::Kind::Capture:
        capture().show(route->mode);
        return;
    case DeepLinkRoute::Kind::AuthCallback:
        // Only a sign-in that is waiting may land a code; any other callback
        // link just brings the window forward.
        mainWindow().show();
        activate();
        auth().acceptCallback(link, route->provider);
        return;
    }
}
