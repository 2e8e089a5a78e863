// The coordinator as the application runs it: every controller, the main
// menu, the refresher's attach and the capture shortcut. A factory left unset
// (as tests do) gets a stand-in from the coordinator that does nothing.
#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/app/StartupActivation.h"
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/send/APICaptureUploader.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"
#include "Brindlewick/glance/statusitem/MenuBarController.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/shell/bridge/BridgeMessages.h"
#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/dock/DockController.h"
#include "Brindlewick/shell/menu/MainMenu.h"
#include "Brindlewick/shell/notify/NotificationService.h"
#include "Brindlewick/shell/overlay/LaunchOverlayController.h"
#include "Brindlewick/shell/session/WebSessionBridge.h"
#include "Brindlewick/shell/settings/CaptureShortcut.h"
#include "Brindlewick/shell/settings/SettingsWindowController.h"
#include "Brindlewick/shell/signin/AuthService.h"
#include "Brindlewick/shell/update/UpdaterController.h"
#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/window/MainWindow.h"
#include "Brindlewick/shell/window/LaunchOverlaying.h"
#include "Brindlewick/shell/window/MainWindowController.h"
#include "platform/InfoDictionary.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The quick-capture panel behind the coordinator's seam.
class CapturePanelSeam final : public CapturePanelControlling {
public:
    // Holds the controller by value, so the controller and its hooks live exactly as long as this
    // seam, which the coordinator keeps in its slot.
    explicit CapturePanelSeam(CapturePanelHooks hooks)
        : m_controller(std::move(hooks), std::make_shared<VoiceRecorder>())
    {
    }
    void toggle() override { m_controller.toggle(); }
    // Passes the key press's time on to the controller, where toggle() above gives none.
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
    explicit MenuBarSeam(GlanceShell shell, std::function<QString()> hint)
        : m_controller(std::move(shell), std::move(hint))
    {
    }

private:
    MenuBarController m_controller;
};

// The main window at an in-app path (none: where it is), in front.
void showMainWindowAt(const std::optional<QString>& path)
{
    // Shows and raises the window before navigating. Only a missing path leaves the page alone; an
    // empty string would still go to navigate(), so a caller for whom empty means no path converts
    // it first, as the glance's showMain does.
    AppCoordinator& coordinator = AppCoordinator::shared();
    coordinator.showMainWindow();
    if (path)
        coordinator.mainWindow().navigate(*path);
}

// The main menu, once the launch has built it.
QPointer<MainMenu>& installedMainMenu()
{
    // Does not own the menu. The pointer is null until the launch has built the menu and empties
    // itself when the menu is destroyed, so users test it before each use.
    static QPointer<MainMenu> menu;
    return menu;
}

// The settings window behind the coordinator's seam.
class SettingsSeam final : public SettingsWindowControlling {
public:
    explicit SettingsSeam(SettingsWindowController::Hooks hooks)
        : m_controller(std::move(hooks))
    {
    }
    void show() override { m_controller.show(); }

private:
    SettingsWindowController m_controller;
};

SettingsWindowController::Hooks settingsHooks()
{
    SettingsWindowController::Hooks hooks;
    // The form gets addresses and not copies, so both objects must outlive the settings window.
    hooks.form.defaults = &platform::UserDefaults::standard();
    hooks.form.shortcut = &CaptureShortcut::shared();
    hooks.form.openAccountSettings = [] { showMainWindowAt(QStringLiteral("/settings")); };
    hooks.form.openLoginItems = [] {
        // A configuration folder of ~/.config gives ~/.config/autostart, which goes to the desktop
        // as a local folder to open.
        const QString autostart = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart");
        QDesktopServices::openUrl(QUrl::fromLocalFile(autostart));
    };
    // The settings window raises and activates itself.
    hooks.windowMade = [](QWidget* window) {
        if (installedMainMenu())
            installedMainMenu()->attachTo(window);
    };
    return hooks;
}

CapturePanelHooks captureHooks()
{
    CapturePanelHooks hooks;
    // The hooks ask the refresher for its client each time they run instead of keeping the
    // pointer, so a panel built once at launch still sees a client that is set or replaced later.
    hooks.uploader = APICaptureUploader::uploaderFor([] { return SnapshotRefresher::shared().api(); });
    // Signed in takes three things in turn: a client, a store in it, and a value the store can
    // load. The chain stops at the first one missing, so a null pointer is not followed.
    hooks.isSignedIn = [] {
        const std::shared_ptr<BrindlewickAPI> api = SnapshotRefresher::shared().api();
        return api && api->store() && api->store()->load().has_value();
    };
    hooks.client = [] { return SnapshotRefresher::shared().api(); };
    hooks.refreshSnapshot = [] { SnapshotRefresher::shared().refreshNow(RefreshReason::capture); };
    hooks.capturesChanged = [] {
        AppCoordinator& coordinator = AppCoordinator::shared();
        // mainWindow() would build a window that does not exist yet, so the check comes first:
        // without a window there is no page to tell about the capture.
        if (coordinator.hasMainWindow())
            DesktopBridge::send(QString(BridgeMessages::CapturesChanged), {}, coordinator.mainWindow().webView());
    };
    // Unlike the change notice above, this may build the window, because signing in needs its
    // page.
    hooks.openSignIn = [] {
        AppCoordinator& coordinator = AppCoordinator::shared();
        coordinator.showMainWindow();
        coordinator.mainWindow().navigate(QStringLiteral("/login"));
    };
    return hooks;
}

// The quick-capture binding in force, for the hints; empty when none is.
QString shortcutText()
{
    return CaptureShortcut::shared().description();
}

// The update controller behind the coordinator's seam.
class UpdaterSeam final : public UpdaterControlling {
public:
    UpdaterSeam()
        : m_controller(platform::InfoDictionary::main(), appVersion())
    {
    }
    void checkForUpdates() override { m_controller.checkForUpdates(); }

private:
    UpdaterController m_controller;
};

// Runs the work once, from the event loop: when `wait` calls it back or
// after `limit`, whichever comes first.
void whicheverFirst(const std::function<void(std::function<void()>)>& wait, std::chrono::milliseconds limit,
                    std::function<void()> work)
{
    // The wait and the timer share one function. Whichever calls first moves it out and leaves it
    // empty, so the other finds nothing to run. With a limit of 500 ms and a wait that answers at
    // 120 ms, the work is queued at 120 ms and the timer's call at 500 ms does nothing. The test
    // and the exchange take no lock, so both calls must come on the same thread.
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    const auto run = [pending] {
        // Queued with a zero timer, so the work starts after the caller has returned, even when
        // the wait calls back at once.
        if (*pending)
            QTimer::singleShot(0, qApp, std::exchange(*pending, nullptr));
    };
    wait(run);
    QTimer::singleShot(limit, qApp, run);
}

// The main window's launch overlay, when it has one.
LaunchOverlaying* launchOverlayOf(MainWindowing& window)
{
    // Null for a window of another type as well as for one without an overlay. The launch waits
    // then queue their work at once instead of sitting out the limit.
    auto* controller = dynamic_cast<MainWindowController*>(&window);
    return controller ? controller->overlay() : nullptr;
}

// How long the page waits for its overlay to be drawn: a window the desktop
// does not draw (another workspace, minimised at once) holds it back no
// longer.
constexpr std::chrono::milliseconds OverlayDrawnWait{500};
// How long what the page's showing does not need waits for the overlay to
// leave: an offline notice at launch holds it back no longer.
constexpr std::chrono::milliseconds OverlayGoneWait{5000};

void activateMainWindow()
{
    // Passes over other top-level windows, such as the settings, and a hidden main window. Callers
    // must therefore show the window before they activate it, as showMainWindow() and
    // sendCommand() do.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow*>(widget) && widget->isVisible())
            StartupActivation::bringForward(widget);
    }
}

MenuShell mainMenuShell()
{
    // The lambdas look the coordinator up when a menu item is used. The menu is built in the first
    // step of start(), before the main window, so fetching the window here would create it too
    // early.
    MenuShell shell;
    shell.showMainWindow = [] { AppCoordinator::shared().mainWindow().show(); };
    shell.navigate = [](const QString& path) { AppCoordinator::shared().mainWindow().navigate(path); };
    shell.activate = activateMainWindow;
    shell.sendCommand = [](const QString& name) { AppCoordinator::shared().sendCommand(name); };
    shell.toggleCapture = [] { AppCoordinator::shared().toggleCapture(); };
    shell.openSettings = [] { AppCoordinator::shared().settings().show(); };
    shell.checkForUpdates = [] { AppCoordinator::shared().updater().checkForUpdates(); };
    shell.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    shell.mainWindow = []() -> QWidget* {
        AppCoordinator& coordinator = AppCoordinator::shared();
        // Tests hasMainWindow() first, because mainWindow() would create a window merely to answer
        // the question.
        auto* controller = coordinator.hasMainWindow() ? dynamic_cast<MainWindowController*>(&coordinator.mainWindow())
                                                       : nullptr;
        return controller ? controller->window() : nullptr;
    };
    // Only once made: the menu's checks never start the engine.
    shell.webView = []() -> QWebEngineView* {
        AppCoordinator& coordinator = AppCoordinator::shared();
        auto* controller = coordinator.hasMainWindow() ? dynamic_cast<MainWindowController*>(&coordinator.mainWindow())
                                                       : nullptr;
        return controller && controller->hasWebView() ? controller->webView() : nullptr;
    };
    shell.captureShortcutText = shortcutText;
    shell.fallbackVersion = appVersion;
    return shell;
}

} // namespace

AppCoordinator::Wiring AppCoordinator::productionWiring()
{
    Wiring wiring;
    wiring.makeMainWindow = [] { return std::make_unique<MainWindowController>(&LaunchOverlayController::forMainWindow); };
    wiring.attachRefresher = [](MainWindowing& window) {
        SnapshotRefresher::shared().attach(webSessionBridgeFor(window.webView()));
    };
    wiring.activateApplication = activateMainWindow;
    wiring.makeAuth = [] {
        // start() makes this service before the main window, so it gets a function that finds the
        // web view on demand. Fetching the view here would build the window ahead of its place in
        // the launch.
        return std::make_unique<AuthService>([] { return AppCoordinator::shared().mainWindow().webView(); });
    };
    wiring.makeCapture = [] { return std::make_unique<CapturePanelSeam>(captureHooks()); };
    wiring.makeSettings = [] { return std::make_unique<SettingsSeam>(settingsHooks()); };
    wiring.makeMenuBar = [] {
        GlanceShell shell;
        shell.showSettings = [] { AppCoordinator::shared().settings().show(); };
        shell.showMain = [](const QString& path) {
            // An empty path from the glance becomes nullopt, so the window comes forward on the
            // page it already shows; "/inbox" is passed on unchanged.
            showMainWindowAt(path.isEmpty() ? std::nullopt : std::optional(path));
        };
        shell.toggleCapture = [] { AppCoordinator::shared().toggleCapture(); };
        shell.checkForUpdates = [] { AppCoordinator::shared().updater().checkForUpdates(); };
        shell.quit = [] { QCoreApplication::quit(); };
        return std::make_unique<MenuBarSeam>(std::move(shell), shortcutText);
    };
    // connect() adds a connection on each call, so registering twice would toggle the panel twice
    // for one key press; the guard in start() keeps this to one. With qApp as the context, the
    // connection ends with the application object.
    wiring.registerCaptureShortcut = [](std::function<void(quint32)> action) {
        // Grabs the user's binding (and every later one the settings store).
        QObject::connect(&CaptureShortcut::shared(), &CaptureShortcut::activated, qApp, action);
    };
    wiring.makeNotifications = [] {
        NotificationService::Hooks hooks;
        hooks.appURL = [] { return appURL(); };
        hooks.openMainWindow = showMainWindowAt;
        hooks.takeActivationToken = StartupActivation::takeForUserAction;
        hooks.isInForeground = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
        return std::make_unique<NotificationService>(QDBusConnection::sessionBus(), std::move(hooks));
    };
    wiring.makeDock = [] {
        DockController::Hooks hooks;
        hooks.toggleCapture = [] { AppCoordinator::shared().toggleCapture(); };
        hooks.sendCommand = [](const QString& name) { AppCoordinator::shared().sendCommand(name); };
        hooks.showMainWindowAt = [](const QString& path) { showMainWindowAt(path); };
        return std::make_unique<DockController>(std::move(hooks));
    };
    wiring.makeUpdater = [] { return std::make_unique<UpdaterSeam>(); };
    // Stored because restorePageZoom and the settings window's hook reach the menu through this
    // pointer later.
    wiring.buildMainMenu = [] { installedMainMenu() = buildMainMenu(mainMenuShell()); };
    wiring.restorePageZoom = [] {
        if (installedMainMenu())
            installedMainMenu()->actions().restorePageZoom();
    };
    wiring.afterOverlayDrawn = [](MainWindowing& window, std::function<void()> work) {
        LaunchOverlaying* overlay = launchOverlayOf(window);
        // whicheverFirst() calls this lambda before it returns, so the captured overlay pointer is
        // not used after that. Without an overlay, run() is called at once and the page is set up
        // on a later pass of the event loop, not after 500 ms.
        whicheverFirst([overlay](std::function<void()> run) { overlay ? overlay->afterDrawn(run) : run(); },
                       OverlayDrawnWait, std::move(work));
    };
    wiring.afterOverlayGone = [](MainWindowing& window, std::function<void()> work) {
        LaunchOverlaying* overlay = launchOverlayOf(window);
        // Waits for the end of the launch instead of the first drawing; an overlay still up after
        // 5000 ms no longer holds back finishStart().
        whicheverFirst([overlay](std::function<void()> run) { overlay ? overlay->afterLaunch(run) : run(); },
                       OverlayGoneWait, std::move(work));
    };
    wiring.bridge = &DesktopBridge::shared();
    return wiring;
}
