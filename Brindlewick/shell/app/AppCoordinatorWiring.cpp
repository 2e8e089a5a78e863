// The coordinator as the application runs it. Controllers that have not
// landed yet are left unset here: the coordinator stands in for them with
// objects that do nothing.
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/send/APICaptureUploader.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"
#include "Brindlewick/glance/statusitem/MenuBarController.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/shell/app/AppCoordinator.h"
#include "Brindlewick/shell/bridge/BridgeMessages.h"
#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/session/WebSessionBridge.h"
#include "Brindlewick/shell/signin/AuthService.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/window/MainWindow.h"
#include "Brindlewick/shell/window/MainWindowController.h"
#include "platform/GlobalShortcut.h"

#include <QApplication>

namespace {

// The quick-capture panel behind the coordinator's seam.
class CapturePanelSeam final : public CapturePanelControlling {
public:
    // The recorder is made here for this panel's controller; the hooks are moved through, so they
    // end up owned by the controller.
    explicit CapturePanelSeam(CapturePanelHooks hooks)
        : m_controller(std::move(hooks), std::make_shared<VoiceRecorder>())
    {
    }
    void toggle() override { m_controller.toggle(); }
    // Hands on the key event's time, which the plain toggle has no value for; the shortcut
    // registered below delivers the same quint32.
    void toggleFromKey(quint32 userTime) override { m_controller.toggle(userTime); }
    void hide() override { m_controller.hide(); }
    void prewarm() override { m_controller.prewarm(); }
    void show(const std::optional<QString>& mode) override { m_controller.show(mode); }

private:
    CapturePanelController m_controller;
};

// The status item and its glance, left to themselves once made.
class MenuBarSeam final : public MenuBarControlling {
public:
    // The hint is passed as a function, so its text is worked out when the controller asks and not
    // while the seam is built.
    explicit MenuBarSeam(GlanceShell shell, std::function<QString()> hint)
        : m_controller(std::move(shell), std::move(hint))
    {
    }

private:
    MenuBarController m_controller;
};

CapturePanelHooks captureHooks()
{
    CapturePanelHooks hooks;
    // The uploader gets a way to find the client and not a client, so each call of the function
    // picks up whatever the refresher holds at that moment.
    hooks.uploader = APICaptureUploader::uploaderFor([] { return SnapshotRefresher::shared().api(); });
    hooks.isSignedIn = [] {
        // Signed in means that a client exists, that it has a store and that the store loads a
        // value; the first one missing answers false. The local shared pointer keeps the client
        // alive through the checks.
        const std::shared_ptr<BrindlewickAPI> api = SnapshotRefresher::shared().api();
        return api && api->store() && api->store()->load().has_value();
    };
    hooks.client = [] { return SnapshotRefresher::shared().api(); };
    hooks.refreshSnapshot = [] { SnapshotRefresher::shared().refreshNow(RefreshReason::capture); };
    hooks.capturesChanged = [] {
        // The window is asked for only after hasMainWindow() confirms it. Without one there is no
        // page to tell, and the change is dropped here.
        AppCoordinator& coordinator = AppCoordinator::shared();
        if (coordinator.hasMainWindow())
            DesktopBridge::send(QString(BridgeMessages::CapturesChanged), {}, coordinator.mainWindow().webView());
    };
    hooks.openSignIn = [] {
        AppCoordinator& coordinator = AppCoordinator::shared();
        // The window comes up first, then its page is sent to the sign-in path, so the user sees
        // where the navigation lands.
        coordinator.showMainWindow();
        coordinator.mainWindow().navigate(QStringLiteral("/login"));
    };
    return hooks;
}

QString shortcutText()
{
    // Reads the same default binding that registerCaptureShortcut sets, so the hint and the key
    // agree; change the binding in one place only if the other follows.
    return GlobalShortcut::defaultBinding().toString(QKeySequence::NativeText);
}

} // namespace

// Fills a table of factories and actions. The lambdas capture nothing and look up the shared
// objects when they are called, so filling the table does not call back into the coordinator.
AppCoordinator::Wiring AppCoordinator::productionWiring()
{
    Wiring wiring;
    wiring.makeMainWindow = [] { return std::make_unique<MainWindowController>(); };
    wiring.attachRefresher = [](MainWindowing& window) {
        SnapshotRefresher::shared().attach(webSessionBridgeFor(window.webView()));
    };
    wiring.activateApplication = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Only visible main windows are brought forward; a hidden one stays hidden, and panels
            // and dialogs are skipped. raise() changes the stacking, activateWindow() asks for the
            // keyboard focus.
            if (qobject_cast<MainWindow*>(widget) && widget->isVisible()) {
                widget->raise();
                widget->activateWindow();
            }
        }
    };
    wiring.makeAuth = [] {
        // The view is looked up on each call, so the service follows the coordinator's current
        // main window and holds no view pointer from here.
        return std::make_unique<AuthService>([] { return AppCoordinator::shared().mainWindow().webView(); });
    };
    wiring.makeCapture = [] { return std::make_unique<CapturePanelSeam>(captureHooks()); };
    wiring.makeMenuBar = [] {
        GlanceShell shell;
        shell.showSettings = [] { AppCoordinator::shared().settings().show(); };
        shell.showMain = [](const QString& path) {
            AppCoordinator& coordinator = AppCoordinator::shared();
            coordinator.showMainWindow();
            // An empty path brings the window up and leaves its page where it is.
            if (!path.isEmpty())
                coordinator.mainWindow().navigate(path);
        };
        shell.toggleCapture = [] { AppCoordinator::shared().toggleCapture(); };
        shell.quit = [] { QCoreApplication::quit(); };
        return std::make_unique<MenuBarSeam>(std::move(shell), shortcutText);
    };
    wiring.registerCaptureShortcut = [](std::function<void(quint32)> action) {
        // Owned by the application object, so it outlives this call and is deleted with the
        // application.
        auto* shortcut = new GlobalShortcut(qApp);
        // A binding that cannot be set costs only the shortcut: the reason is logged and start-up
        // goes on.
        if (!shortcut->setBinding(GlobalShortcut::defaultBinding()))
            qWarning("Brindlewick: the capture shortcut is not available: %s", qPrintable(shortcut->errorString()));
        QObject::connect(shortcut, &GlobalShortcut::activated, qApp, action);
    };
    // The bridge is never destroyed, so this plain pointer stays valid for the life of the
    // process.
    wiring.bridge = &DesktopBridge::shared();
    return wiring;
}
