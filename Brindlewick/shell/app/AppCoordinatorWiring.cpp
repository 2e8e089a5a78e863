// The coordinator as the application runs it. Controllers that have not
// landed yet are left unset here: the coordinator stands in for them with
// objects that do nothing.
#include "Brindlewick/shell/app/AppCoordinator.h"
#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/session/WebSessionBridge.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/signin/AuthService.h"
#include "Brindlewick/shell/window/MainWindow.h"
#include "Brindlewick/shell/window/MainWindowController.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"

#include <QApplication>

AppCoordinator::Wiring AppCoordinator::productionWiring()
{
    Wiring wiring;
    wiring.makeMainWindow = [] { return std::make_unique<MainWindowController>(); };
    wiring.attachRefresher = [](MainWindowing& window) {
        SnapshotRefresher::shared().attach(webSessionBridgeFor(window.webView()));
    };
    wiring.activateApplication = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<MainWindow*>(widget) && widget->isVisible()) {
                widget->raise();
                widget->activateWindow();
            }
        }
    };
    wiring.makeAuth = [] {
        return std::make_unique<AuthService>([] { return AppCoordinator::shared().mainWindow().webView(); });
    };
    wiring.bridge = &DesktopBridge::shared();
    return wiring;
}
