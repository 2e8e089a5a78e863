/*
 * Builds the shell's controllers on demand, runs the launch and routes page messages, commands and
 * links to the controllers that carry them out. An accessor fills its slot on first use and then
 * returns the same object, so the order of first calls decides the order of construction. Launch
 * runs in three stages: start() shows the window, loadPage() sets up the page once the overlay is
 * drawn, and finishStart() makes the rest once the overlay is gone. Callbacks handed to other
 * objects hold a guarded pointer, so they do nothing after the coordinator is destroyed.
 */
#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/app/StartupTrace.h"

#include "Brindlewick/shell/bridge/BridgeMessages.h"
#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "Brindlewick/shell/window/ShellTheme.h"

#include <QPointer>
#include <cmath>

namespace {

// Stand-ins for the controllers that have not landed: they do nothing.
class NoCapturePanel : public CapturePanelControlling {
public:
    void toggle() override { }
    void hide() override { }
    void prewarm() override { }
};
class NoSettingsWindow : public SettingsWindowControlling {
public:
    void show() override { }
};
class NoMenuBar : public MenuBarControlling { };
class NoDock : public DockControlling {
public:
    void setBadge(qint64) override { }
};
class NoNotifications : public NotificationPosting {
public:
    void registerCategory() override { }
    void post(const QString&, const QString&, const std::optional<QString>&) override { }
};
class NoUpdater : public UpdaterControlling { };
class NoAuth : public AuthServicing {
public:
    void openAuthUrl(const QUrl&, BWWebView*) override { }
    bool interceptNavigation(const QUrl&, BWWebView*) override { return false; }
};

// Fills an empty slot from the factory, or with the fallback when the factory is unset or returns
// null. The slot is written only after make() returns, so a factory that asks for its own
// controller while building it finds the slot still empty and recurses. Factories must therefore
// call back into the coordinator only from callbacks that run later.
template <typename T, typename Fallback>
T& made(std::unique_ptr<T>& slot, const std::function<std::unique_ptr<T>()>& make)
{
    if (!slot)
        slot = make ? make() : nullptr;
    if (!slot)
        slot = std::make_unique<Fallback>();
    return *slot;
}

// Accepts only a value stored as a QString: a missing key gives an invalid variant and the number
// 5 is not turned into "5", so both return nullopt. An empty string counts as present, so a
// caller's value_or() default does not replace it.
std::optional<QString> stringValue(const QVariantMap& payload, const QString& key)
{
    const QVariant value = payload.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

AppCoordinator* s_shared = nullptr;

} // namespace

AppCoordinator::AppCoordinator(Wiring wiring, QObject* parent)
    : QObject(parent)
    , m_wiring(std::move(wiring))
{
}

AppCoordinator::~AppCoordinator() = default;

AppCoordinator& AppCoordinator::shared()
{
    // productionWiring() runs while s_shared is still null, so it may store lambdas that call
    // shared() but must not call it itself, which would recurse.
    if (!s_shared)
        s_shared = new AppCoordinator(productionWiring());
    return *s_shared;
}

void AppCoordinator::shutdownShared()
{
    // Tests s_shared directly, since going through shared() would build a coordinator merely to
    // shut it down. The object itself stays, so references taken from shared() remain valid.
    if (s_shared)
        s_shared->m_mainWindow.reset();
}

MainWindowing& AppCoordinator::mainWindow()
{
    if (!m_mainWindow && m_wiring.makeMainWindow)
        m_mainWindow = m_wiring.makeMainWindow();
    Q_ASSERT(m_mainWindow);
    return *m_mainWindow;
}

CapturePanelControlling& AppCoordinator::capture()
{
    return made<CapturePanelControlling, NoCapturePanel>(m_capture, m_wiring.makeCapture);
}

SettingsWindowControlling& AppCoordinator::settings()
{
    return made<SettingsWindowControlling, NoSettingsWindow>(m_settings, m_wiring.makeSettings);
}

MenuBarControlling& AppCoordinator::menuBar()
{
    return made<MenuBarControlling, NoMenuBar>(m_menuBar, m_wiring.makeMenuBar);
}

DockControlling& AppCoordinator::dock()
{
    return made<DockControlling, NoDock>(m_dock, m_wiring.makeDock);
}

NotificationPosting& AppCoordinator::notifications()
{
    return made<NotificationPosting, NoNotifications>(m_notifications, m_wiring.makeNotifications);
}

UpdaterControlling& AppCoordinator::updater()
{
    return made<UpdaterControlling, NoUpdater>(m_updater, m_wiring.makeUpdater);
}

AuthServicing& AppCoordinator::auth()
{
    return made<AuthServicing, NoAuth>(m_auth, m_wiring.makeAuth);
}

void AppCoordinator::start()
{
    if (m_started)
        return;
    // Set before the steps below, so a call to start() made from within one of them returns at
    // once instead of registering the handlers twice.
    m_started = true;
    const QPointer<AppCoordinator> weak(this);

    // 1. The main menu.
    if (m_wiring.buildMainMenu)
        m_wiring.buildMainMenu();
    StartupTrace::mark("main_menu");
    // 2. The dispatcher sees every page message before the web-session
    //    bridge, which subscribes when the refresher is attached (9).
    DesktopBridge* bridge = m_wiring.bridge ? m_wiring.bridge : &DesktopBridge::shared();
    bridge->appendHandler([weak](const BridgeMessage& message) {
        if (weak)
            weak->handleBridgeMessage(message);
    });
    // 3. Deep links the page navigates to.
    WebPolicy::deepLinkHandler() = [weak](const QUrl& url) {
        // Full encoding keeps percent escapes as text, so %20 in the link reaches handleDeepLink()
        // as %20 and not as a space.
        if (weak)
            weak->handleDeepLink(url.toString(QUrl::FullyEncoded));
    };
    // 4. Sign-in URLs the page navigates to.
    auth();
    // Reads m_auth directly, so a navigation does not construct the service; the auth() call above
    // has filled it. The answer is false when the coordinator or the service is gone.
    WebPolicy::navigationInterceptor() = [weak](const QUrl& url, BWWebView* webView) {
        return weak && weak->m_auth && weak->m_auth->interceptNavigation(url, webView);
    };
    // 5, 6, 7. The main window with its launch overlay, shown and in front
    //    before the engine starts: the overlay's minimum runs while the
    //    engine starts behind it.
    MainWindowing& window = mainWindow();
    window.show();
    activate();
    StartupTrace::mark("window_shown");
    // 8. The global shortcut.
    if (m_wiring.registerCaptureShortcut) {
        m_wiring.registerCaptureShortcut([weak](quint32 timestamp) {
            if (weak)
                weak->toggleCapture(timestamp);
        });
    }
    StartupTrace::mark("shortcut");
    // 9. The web view, its first load and the refresher on it, once the
    //    overlay is on screen (made at once by anything that asks earlier).
    const auto afterOverlayDrawn = [weak] {
        if (weak)
            weak->loadPage();
    };
    if (m_wiring.afterOverlayDrawn)
        m_wiring.afterOverlayDrawn(window, afterOverlayDrawn);
    else
        afterOverlayDrawn();
}

void AppCoordinator::loadPage()
{
    StartupTrace::mark("overlay_drawn");
    const QPointer<AppCoordinator> weak(this);
    MainWindowing& window = mainWindow();
    StartupTrace::watchFirstLoad(window.webView());
    StartupTrace::mark("first_load");
    // In production the zoom goes through the installed main menu, so this relies on step 1 of
    // start() having built it.
    if (m_wiring.restorePageZoom)
        m_wiring.restorePageZoom();
    if (m_wiring.attachRefresher)
        m_wiring.attachRefresher(window);
    StartupTrace::mark("session_keyring");
    // 10. What the page's showing does not need waits for it: the
    //    notification service, updates, the status item and the capture
    //    panel built ahead of use. Each is also made on its first use
    //    before then.
    const auto afterOverlayGone = [weak] {
        if (weak)
            weak->finishStart();
    };
    if (m_wiring.afterOverlayGone)
        m_wiring.afterOverlayGone(window, afterOverlayGone);
    else
        afterOverlayGone();
}

// updater() and menuBar() are called only to fill their slots, and their results are ignored. A
// controller already made by an earlier use, such as a capture panel opened by the shortcut, is
// kept and not built again.
void AppCoordinator::finishStart()
{
    StartupTrace::mark("overlay_gone");
    StartupTrace::endGuiThreadWatch();
    notifications().registerCategory();
    StartupTrace::mark("notifications");
    updater();
    StartupTrace::mark("updater");
    menuBar();
    StartupTrace::mark("status_item");
    capture().prewarm();
    StartupTrace::mark("capture_prewarm");
}

qint64 AppCoordinator::badgeCount(const QVariantMap& payload)
{
    const QVariant value = payload.value(QStringLiteral("count"));
    // Compared as a real number, so that no count, however large, is ever
    // converted to an integer it does not fit.
    double number = 0;
    // Chosen by the stored type, so the string "5" or a boolean falls to the default and gives 0.
    // Among numbers, 7.9 ends as 7, while 0.5 and -3 end as 0.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        number = static_cast<double>(value.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = static_cast<double>(value.toULongLong());
        break;
    case QMetaType::Double:
        number = value.toDouble();
        break;
    default:
        return 0;
    }
    // NaN needs its own test, because it compares false with everything and would pass both range
    // checks to reach the cast.
    if (!std::isfinite(number) || number < 1)
        return 0;
    // Comes before the cast, so a count of 1e300 is capped here and never converted.
    if (number >= static_cast<double>(DockControlling::BadgeOverflow))
        return DockControlling::BadgeOverflow;
    return static_cast<qint64>(number);
}

// Routes by message type and ignores a type that matches no branch. Controllers come from the
// accessors, so an early message builds what it needs: a badge message makes the dock before
// setting its number.
void AppCoordinator::handleBridgeMessage(const BridgeMessage& message)
{
    namespace M = BridgeMessages;
    const QString& type = message.type;
    const QVariantMap& payload = message.payload;
    if (type == M::CaptureSaved) {
        capture().hide();
        notifications().post(tr("Capture saved"), tr("It's being filed now."), QStringLiteral("/inbox"));
    } else if (type == M::CaptureClosed) {
        capture().hide();
    } else if (type == M::ThemeChanged) {
        if (const std::optional<QString> theme = stringValue(payload, QStringLiteral("theme")))
            ShellTheme::current().setTheme(*theme);
    } else if (type == M::Badge) {
        dock().setBadge(badgeCount(payload));
    } else if (type == M::Notify) {
        notifications().post(stringValue(payload, QStringLiteral("title")).value_or(tr("Brindlewick")),
                             stringValue(payload, QStringLiteral("body")).value_or(QString()),
                             stringValue(payload, QStringLiteral("path")));
    } else if (type == M::OpenMain) {
        mainWindow().show();
        if (const std::optional<QString> path = stringValue(payload, QStringLiteral("path")))
            mainWindow().navigate(*path);
        activate();
    } else if (type == M::OpenAuthUrl) {
        const std::optional<QString> text = stringValue(payload, QStringLiteral("url"));
        if (!text)
            return;
        // Strict parsing rejects malformed text that the tolerant mode would try to repair.
        const QUrl url(*text, QUrl::StrictMode);
        if (!url.isValid() || url.isEmpty() || !message.webView)
            return;
        auth().openAuthUrl(url, message.webView);
    }
}

void AppCoordinator::sendCommand(const QString& name)
{
    mainWindow().show();
    activate();
    QVariantMap payload;
    payload.insert(QStringLiteral("name"), name);
    DesktopBridge::send(QString(BridgeMessages::Command), payload, mainWindow().webView());
}

void AppCoordinator::toggleCapture(quint32 timestamp)
{
    if (timestamp)
        capture().toggleFromKey(timestamp);
    else
        capture().toggle();
}

void AppCoordinator::handleDeepLink(const QString& link)
{
    // productionWiring() leaves this hook unset, so the running application goes through
    // followDeepLink().
    if (m_wiring.handleDeepLink)
        m_wiring.handleDeepLink(link);
    else
        followDeepLink(link);
}

void AppCoordinator::showMainWindow()
{
    mainWindow().show();
    activate();
}

void AppCoordinator::activate()
{
    if (m_wiring.activateApplication)
        m_wiring.activateApplication();
}
