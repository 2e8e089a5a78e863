#pragma once

#include "Brindlewick/shell/bridge/BridgeMessage.h"
#include "Brindlewick/shell/seams/ControllerSeams.h"
#include "Brindlewick/shell/window/MainWindowing.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class DesktopBridge;

// The spine of the application: owns the shell's eight long-lived
// controllers (each made on first use and kept for the life of the process),
// wires them together at launch in a fixed order, turns the page's messages
// into native actions and sends the web app its commands.
//
// Seams for the parts that land later, all in `Wiring`: each controller's
// factory, the main menu, the snapshot refresher's attach, the global
// shortcut, the deep-link handler and the application's activation. The
// production wiring is `AppCoordinator::productionWiring()`.
class AppCoordinator : public QObject {
    Q_OBJECT
public:
    struct Wiring {
        std::function<std::unique_ptr<MainWindowing>()> makeMainWindow;
        std::function<std::unique_ptr<CapturePanelControlling>()> makeCapture;
        std::function<std::unique_ptr<SettingsWindowControlling>()> makeSettings;
        std::function<std::unique_ptr<MenuBarControlling>()> makeMenuBar;
        std::function<std::unique_ptr<DockControlling>()> makeDock;
        std::function<std::unique_ptr<NotificationPosting>()> makeNotifications;
        std::function<std::unique_ptr<UpdaterControlling>()> makeUpdater;
        std::function<std::unique_ptr<AuthServicing>()> makeAuth;

        // Builds and installs the main menu.
        std::function<void()> buildMainMenu;
        // Hands the main window's web view to the snapshot refresher.
        std::function<void(MainWindowing&)> attachRefresher;
        // Gives the main window's page the zoom the user left it at.
        std::function<void()> restorePageZoom;
        // Registers the quick-capture shortcut's key-down action.
        // The action takes the key press's X server time (0 when unknown).
        std::function<void(std::function<void(quint32 timestamp)> action)> registerCaptureShortcut;
        // Follows a link of the application's own scheme, given as text.
        std::function<void(const QString&)> handleDeepLink;
        // Brings the application to the front.
        std::function<void()> activateApplication;
        // Runs the work once the main window's launch overlay has been drawn
        // on screen; unset: at once.
        std::function<void(MainWindowing&, std::function<void()> work)> afterOverlayDrawn;
        // Runs the work once the launch overlay has faded away from the main
        // window's first page; unset: at once.
        std::function<void(MainWindowing&, std::function<void()> work)> afterOverlayGone;
        // The page bridge the dispatcher subscribes to.
        DesktopBridge* bridge = nullptr;
    };

    // What the application runs with.
    static Wiring productionWiring();

    explicit AppCoordinator(Wiring wiring, QObject* parent = nullptr);
    ~AppCoordinator() override;

    // The process's coordinator, made with the production wiring on first use.
    static AppCoordinator& shared();
    // Releases the main window (and with it the web page) before the
    // application object goes; called once the event loop has ended.
    static void shutdownShared();

    MainWindowing& mainWindow();
    CapturePanelControlling& capture();
    SettingsWindowControlling& settings();
    MenuBarControlling& menuBar();
    DockControlling& dock();
    NotificationPosting& notifications();
    UpdaterControlling& updater();
    AuthServicing& auth();
    bool hasMainWindow() const { return m_mainWindow != nullptr; }

    // The launch wiring; runs once, later calls do nothing.
    void start();
    // The dispatcher of the page's messages.
    void handleBridgeMessage(const BridgeMessage& message);
    // Shows the main window and sends the web app the command `name`.
    void sendCommand(const QString& name);
    // The global shortcut's action; `timestamp` is the key press's X server
    // time (0 from menus and the glance).
    void toggleCapture(quint32 timestamp = 0);
    // Follows a link of the application's own scheme, read from its text as
    // written (a later launch hands over the text it was given).
    void handleDeepLink(const QString& link);
    // Carries out what a brindlewick: link, read from its text, asks for.
    void followDeepLink(const QString& link);
    // Shows the main window and brings the application to the front.
    void showMainWindow();

    // The badge count the page asked for, clamped before it becomes an
    // integer: the integer part of "count" from 1 to 99, `BadgeOverflow`
    // ("99+") for 100 and above, however large; 0 (no badge) for NaN,
    // infinities, numbers below 1, and a count that is missing or not a number.
    static qint64 badgeCount(const QVariantMap& payload);

private:
    // The page, made once its overlay is on screen.
    void loadPage();
    // The launch steps that wait for the page to show.
    void finishStart();
    void activate();

    Wiring m_wiring;
    bool m_started = false;
    std::unique_ptr<MainWindowing> m_mainWindow;
    std::unique_ptr<CapturePanelControlling> m_capture;
    std::unique_ptr<SettingsWindowControlling> m_settings;
    std::unique_ptr<MenuBarControlling> m_menuBar;
    std::unique_ptr<DockControlling> m_dock;
    std::unique_ptr<NotificationPosting> m_notifications;
    std::unique_ptr<UpdaterControlling> m_updater;
    std::unique_ptr<AuthServicing> m_auth;
};
