/*
 * Runs the application's coordinator against fakes that write each call into one shared list of
 * strings, so that a test checks what happened and in which order by comparing lists. A fresh log,
 * bridge and coordinator are made before every test. Input then goes in through start, a JSON
 * message posted to the bridge, an installed navigation hook or the application delegate, and
 * comes out as log lines. Tests that look at a single step start the coordinator first and clear
 * the log, because starting writes many lines of its own. Two tests leave the fakes partly: one
 * uses the production waits for the launch overlay, the other a live web view.
 */
#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/app/AppDelegate.h"
#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "Brindlewick/shell/window/LaunchOverlaying.h"
#include "Brindlewick/shell/window/MainWindowController.h"
#include "app/CoordinatorFakes.h"
#include "platform/UserDefaults.h"
#include "shell/PageServer.h"
#include "support/TestSandbox.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

using namespace CoordinatorFakes;

namespace {

// An overlay that is never drawn and never leaves.
class StuckOverlay : public LaunchOverlaying {
public:
    bool hasLoadedPage() const override { return false; }
    bool isVisible() const override { return true; }
    bool isOffline() const override { return false; }
    void startLaunchIfIdle() override { }
    void applyTheme() override { }
    QWidget* hostingView() override { return nullptr; }
    void cover(BWWebView*) override { }
    // Both callbacks are dropped without being called, so work handed to this overlay can run only
    // if the caller sets a time limit of its own.
    void afterDrawn(std::function<void()>) override { }
    void afterLaunch(std::function<void()>) override { }
};

} // namespace

// QtTest calls init and cleanup around every test function and around every data row, so no row
// sees the log or the coordinator of the row before.
class TestCoordinator : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    // Shared with every fake and every factory: they append to the same list the test reads, so
    // clearing it through this pointer clears it for them too.
    Log m_log;
    // Owned by the test, not by the coordinator: init creates it, and cleanup deletes it after the
    // coordinator has gone.
    DesktopBridge* m_bridge = nullptr;
    std::unique_ptr<AppCoordinator> m_coordinator;

    // Builds the coordinator's dependencies from fakes. Each factory logs "... made" when it is
    // called, not when it is handed over, which lets the tests see whether an object is created at
    // launch or at its first use. The two overlay waits are left unset here, and start then goes
    // straight on to the page.
    AppCoordinator::Wiring wiring()
    {
        // The lambdas capture this local copy of the shared pointer, not the test object, so the
        // list stays alive as long as any factory or fake holds it.
        Log log = m_log;
        AppCoordinator::Wiring w;
        w.makeMainWindow = [log] {
            log->append(QStringLiteral("mainWindow made"));
            return std::make_unique<FakeMainWindow>(log);
        };
        w.makeCapture = [log] {
            log->append(QStringLiteral("capture made"));
            return std::make_unique<FakeCapture>(log);
        };
        w.makeSettings = [log] {
            log->append(QStringLiteral("settings made"));
            return std::make_unique<FakeSettings>();
        };
        w.makeMenuBar = [log] {
            log->append(QStringLiteral("menuBar made"));
            return std::make_unique<FakeMenuBar>();
        };
        w.makeDock = [log] {
            log->append(QStringLiteral("dock made"));
            return std::make_unique<FakeDock>(log);
        };
        w.makeNotifications = [log] {
            log->append(QStringLiteral("notifications made"));
            return std::make_unique<FakeNotifications>(log);
        };
        w.makeUpdater = [log] {
            log->append(QStringLiteral("updater made"));
            return std::make_unique<FakeUpdater>();
        };
        w.makeAuth = [log] {
            log->append(QStringLiteral("auth made"));
            return std::make_unique<FakeAuth>(log);
        };
        w.buildMainMenu = [log] { log->append(QStringLiteral("mainMenu")); };
        w.attachRefresher = [log](MainWindowing&) { log->append(QStringLiteral("refresher.attach")); };
        w.restorePageZoom = [log] { log->append(QStringLiteral("page.zoom")); };
        // Stands in for a key press by calling the action at once, inside the registration. The
        // capture panel is therefore made and toggled in the middle of start; a test that wants
        // the panel made later has to clear this member.
        w.registerCaptureShortcut = [log](std::function<void(quint32)> action) {
            log->append(QStringLiteral("shortcut.register"));
            action(4242);
        };
        w.handleDeepLink = [log](const QString& link) { log->append(QStringLiteral("deepLink ") + link); };
        w.activateApplication = [log] { log->append(QStringLiteral("activate")); };
        // Copied as a plain pointer, so m_bridge has to be set before this function is called.
        w.bridge = m_bridge;
        return w;
    }

    // Delivers a message as if the page at /inbox had posted it. The page's address has the origin
    // stored under BWAppURL, so the bridge lets it through to its subscribers.
    void post(const QByteArray& json)
    {
        m_bridge->didReceiveScriptMessage(QString::fromUtf8(json), QUrl(QStringLiteral("http://127.0.0.1:8787/inbox")),
                                          nullptr);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The origin that posted messages are measured against. It must agree with the address in
        // post(), or the messages would be dropped as foreign.
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"),
                                                    QStringLiteral("http://127.0.0.1:8787"));
    }

    void init()
    {
        // A new list instead of a cleared one: anything still holding the previous test's log
        // writes there and not into this test's.
        m_log = std::make_shared<QStringList>();
        m_bridge = new DesktopBridge;
        m_coordinator = std::make_unique<AppCoordinator>(wiring());
    }

    void cleanup()
    {
        // The coordinator goes first, as it was wired to the bridge that the next line deletes.
        m_coordinator.reset();
        delete m_bridge;
        // The hooks are global and outlive the coordinator that installed them, so they are
        // emptied here for the next test.
        WebPolicy::deepLinkHandler() = nullptr;
        WebPolicy::navigationInterceptor() = nullptr;
    }

    void startWiresEverythingInItsOrder()
    {
        m_coordinator->start();
        const QStringList expected{
            "mainMenu",
            "auth made",
            "mainWindow made",
            "window.show", // before the web view makes the engine's profile
            "activate",
            "shortcut.register",
            "capture made",
            "capture.toggle", // the registered action toggles the panel
            // Without waits: the page at once, then what its showing does not need.
            "window.webView",
            "page.zoom",
            "refresher.attach",
            "notifications made",
            "notifications.category",
            "updater made",
            "menuBar made",
            "capture.prewarm",
        };
        // Compares the whole list, so an extra step, a missing one or a changed order all fail. A
        // new step in start has to be added to the expected list at its place.
        QCOMPARE(*m_log, expected);
        // with the key press's time
        QCOMPARE(dynamic_cast<FakeCapture&>(m_coordinator->capture()).lastUserTime, 4242u);
        // One subscription, the coordinator's own. The count is taken again after the second
        // start, where 2 would mean that every message is handled twice.
        QCOMPARE(m_bridge->handlerCount(), 1);
        // Settings and dock wait for their first use.
        QVERIFY(!m_log->contains("settings made"));
        QVERIFY(!m_log->contains("dock made"));

        m_log->clear();
        m_coordinator->start();
        QVERIFY2(m_log->isEmpty(), "start runs once");
        QCOMPARE(m_bridge->handlerCount(), 1);
    }

    // The page waits for the overlay to be on screen; what the page's showing
    // does not need waits for the overlay to leave; anything asked for
    // earlier is made at once.
    void launchWaitsForTheOverlay()
    {
        // Keeps the work passed to the two waits instead of running it, so the test decides when
        // the overlay is "drawn" and "gone" and can read the log between the stages.
        AppCoordinator::Wiring w = wiring();
        std::function<void()> drawn;
        std::function<void()> gone;
        w.afterOverlayDrawn = [&drawn](MainWindowing&, std::function<void()> work) { drawn = std::move(work); };
        w.afterOverlayGone = [&gone](MainWindowing&, std::function<void()> work) { gone = std::move(work); };
        // The fake registration would toggle the capture panel at once and so create it during
        // start. Without it, "capture made" shows up in the last stage.
        w.registerCaptureShortcut = nullptr;
        // Replaces the coordinator from init, which was never started and has logged nothing.
        m_coordinator = std::make_unique<AppCoordinator>(std::move(w));
        m_coordinator->start();
        QCOMPARE(*m_log, (QStringList{"mainMenu", "auth made", "mainWindow made", "window.show", "activate"}));
        QVERIFY(drawn);
        // The second wait is requested by the work of the first, so it cannot be set before
        // drawn() has run.
        QVERIFY(!gone);

        m_log->clear();
        drawn();
        QCOMPARE(*m_log, (QStringList{"window.webView", "page.zoom", "refresher.attach"}));
        QVERIFY(gone);

        m_log->clear();
        // Arrives between the two stages and needs the notifications, so they are created now. The
        // last stage then logs only "notifications.category" and not a second "notifications
        // made".
        post("{\"type\":\"notify\",\"payload\":{\"title\":\"t\"}}");
        QCOMPARE(*m_log, (QStringList{"notifications made", "notify [t] [] [-]"}));

        m_log->clear();
        gone();
        QCOMPARE(*m_log,
                 (QStringList{"notifications.category", "updater made", "menuBar made", "capture made",
                              "capture.prewarm"}));
    }

    // The application's waits end by themselves when the overlay never says:
    // the page after half a second, what its showing does not need after five.
    void theApplicationsWaitsForTheOverlayHaveLimits()
    {
        // A real window controller, given the overlay that never reports, so both callbacks below
        // can come only from the time limits.
        MainWindowController window([] { return std::make_unique<StuckOverlay>(); });
        const AppCoordinator::Wiring production = AppCoordinator::productionWiring();
        int drawn = 0;
        int gone = 0;
        production.afterOverlayDrawn(window, [&drawn] { ++drawn; });
        production.afterOverlayGone(window, [&gone] { ++gone; });
        // One pass of the event loop must not be enough: the work may not run merely because
        // control returned to the loop.
        QCoreApplication::processEvents();
        QCOMPARE(drawn, 0);
        QTRY_COMPARE(drawn, 1);
        // Read right after the first limit has passed, which shows that the two waits end
        // separately and in this order.
        QCOMPARE(gone, 0);
        // The wait is longer than QTRY_COMPARE's default of five seconds, which would be no more
        // than the limit under test.
        QTRY_COMPARE_WITH_TIMEOUT(gone, 1, 15000);
        // Waiting by itself creates no web view; that is left to the work passed in.
        QVERIFY(!window.hasWebView());
    }

    void startInstallsTheNavigationHooks()
    {
        m_coordinator->start();
        m_log->clear();
        QVERIFY(WebPolicy::deepLinkHandler());
        WebPolicy::deepLinkHandler()(QUrl(QStringLiteral("brindlewick://open/tasks")));
        QVERIFY(
            WebPolicy::navigationInterceptor()(QUrl(QStringLiteral("http://127.0.0.1:8787/api/auth/google")), nullptr));
        // Both addresses are offered to the sign-in object, as the log below shows, and its answer
        // is what the hook returns: true for the sign-in path, false for the other site.
        QVERIFY(!WebPolicy::navigationInterceptor()(QUrl(QStringLiteral("https://example.com/")), nullptr));
        QCOMPARE(
            *m_log,
            (QStringList{"deepLink brindlewick://open/tasks", "auth.intercept http://127.0.0.1:8787/api/auth/google",
                         "auth.intercept https://example.com/"}));

        // The hooks hold the coordinator weakly.
        m_coordinator.reset();
        WebPolicy::deepLinkHandler()(QUrl(QStringLiteral("brindlewick://open/tasks")));
        // The same address was intercepted above. With the coordinator gone the hook still can be
        // called, and answers false so that the navigation is not taken over.
        QVERIFY(!WebPolicy::navigationInterceptor()(QUrl(QStringLiteral("http://127.0.0.1:8787/api/auth/google")),
                                                    nullptr));
    }

    // Each row gives a message body and the complete log it must cause. An empty list means that
    // nothing at all was called, not even a factory.
    void dispatcher_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("capture-saved") << QByteArray("{\"type\":\"capture-saved\"}")
                                       << QStringList{"capture.hide",
                                                      "notify [Capture saved] [It's being filed now.] [/inbox]"};
        QTest::newRow("capture-closed") << QByteArray("{\"type\":\"capture-closed\"}") << QStringList{"capture.hide"};
        // The dock is not made by start, so its factory runs on the first badge message and "dock
        // made" comes before the count in every badge row.
        QTest::newRow("badge 3") << QByteArray("{\"type\":\"badge\",\"payload\":{\"count\":3}}")
                                 << QStringList{"dock made", "dock.badge 3"};
        // Fractions are cut off, not rounded: 3.9 gives 3.
        QTest::newRow("badge 3.9") << QByteArray("{\"type\":\"badge\",\"payload\":{\"count\":3.9}}")
                                   << QStringList{"dock made", "dock.badge 3"};
        // The count is kept within 0 to 100: -2 becomes 0, and 1e300 further down, which fits no
        // integer type, becomes 100. Text such as "5" is not parsed and counts as 0.
        QTest::newRow("badge -2") << QByteArray("{\"type\":\"badge\",\"payload\":{\"count\":-2}}")
                                  << QStringList{"dock made", "dock.badge 0"};
        QTest::newRow("badge as text") << QByteArray("{\"type\":\"badge\",\"payload\":{\"count\":\"5\"}}")
                                       << QStringList{"dock made", "dock.badge 0"};
        QTest::newRow("badge missing") << QByteArray("{\"type\":\"badge\"}")
                                       << QStringList{"dock made", "dock.badge 0"};
        QTest::newRow("badge huge") << QByteArray("{\"type\":\"badge\",\"payload\":{\"count\":1e300}}")
                                    << QStringList{"dock made", "dock.badge 100"};
        QTest::newRow("notify full") << QByteArray(
            "{\"type\":\"notify\",\"payload\":{\"title\":\"T\",\"body\":\"B\",\"path\":\"/tasks\"}}")
                                     << QStringList{"notify [T] [B] [/tasks]"};
        // Missing fields and fields of the wrong type end the same way: the title falls back to
        // the application's name, the body is empty, and "-" is how the log shows that there is no
        // path.
        QTest::newRow("notify empty") << QByteArray("{\"type\":\"notify\",\"payload\":{}}")
                                      << QStringList{"notify [Brindlewick] [] [-]"};
        QTest::newRow("notify mistyped") << QByteArray(
            "{\"type\":\"notify\",\"payload\":{\"title\":5,\"body\":[],\"path\":true}}")
                                         << QStringList{"notify [Brindlewick] [] [-]"};
        QTest::newRow("notify payload not an object")
            << QByteArray("{\"type\":\"notify\",\"payload\":\"x\"}") << QStringList{"notify [Brindlewick] [] [-]"};
        // The window is shown before it navigates, and activation comes last. Without a path the
        // navigation is left out and the page stays where it is.
        QTest::newRow("open-main with path") << QByteArray("{\"type\":\"open-main\",\"payload\":{\"path\":\"/tasks\"}}")
                                             << QStringList{"window.show", "window.navigate /tasks", "activate"};
        QTest::newRow("open-main without path")
            << QByteArray("{\"type\":\"open-main\"}") << QStringList{"window.show", "activate"};
        // Without a web view the sign-in has nowhere to return to.
        QTest::newRow("open-auth-url without view")
            << QByteArray("{\"type\":\"open-auth-url\",\"payload\":{\"url\":\"https://accounts.example.com/\"}}")
            << QStringList{};
        QTest::newRow("unknown type") << QByteArray("{\"type\":\"something-else\",\"payload\":{\"a\":1}}")
                                      << QStringList{};
        QTest::newRow("type case matters")
            << QByteArray("{\"type\":\"Badge\",\"payload\":{\"count\":1}}") << QStringList{};
        // Bodies the bridge drops before any subscriber.
        QTest::newRow("numeric type") << QByteArray("{\"type\":5}") << QStringList{};
        QTest::newRow("no type") << QByteArray("{\"payload\":{\"count\":1}}") << QStringList{};
        QTest::newRow("body is a string") << QByteArray("\"badge\"") << QStringList{};
        QTest::newRow("body is an array") << QByteArray("[{\"type\":\"badge\"}]") << QStringList{};
        QTest::newRow("body is not JSON") << QByteArray("{type: badge}") << QStringList{};
    }
    void dispatcher()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        m_coordinator->start();
        // Removes the lines written by start, so that only the effects of the posted message are
        // compared.
        m_log->clear();
        post(body);
        QCOMPARE(*m_log, expected);
    }

    void themeChangedGoesToTheTheme();

    // The web app's pages in the real engine post through the page bridge
    // every view reports to, the one the production wiring subscribes to.
    void pagesPostToTheCoordinatorFromALiveView()
    {
        PageServer server(QStringLiteral(BW_SHELL_TEST_PAGES "/app"));
        QVERIFY(server.start());
        // The server learns its own origin only after it has started, so the origins are set here
        // and BWAppURL is pointed at it before the coordinator and the view are made.
        server.setOrigins(server.origin(), server.origin());
        auto& defaults = platform::UserDefaults::standard();
        const QVariant previousURL = defaults.value(QStringLiteral("BWAppURL"));
        defaults.setValue(QStringLiteral("BWAppURL"), server.origin());
        AppCoordinator::Wiring live = wiring();
        // A live view reports to the shared bridge and not to the one init made, so the
        // coordinator has to subscribe there.
        live.bridge = &DesktopBridge::shared();
        m_coordinator = std::make_unique<AppCoordinator>(std::move(live));
        m_coordinator->start();
        auto view = std::make_unique<BWWebView>(QStringLiteral("/"));
        QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
        QVERIFY(loaded.wait(20000));
        m_log->clear();
        // Runs a script in the page and waits until it has finished, returning false after five
        // seconds without an answer. The script's result is ignored. The posted message may arrive
        // later than the answer, which is why the log is then polled with QTRY_COMPARE.
        const auto evaluate = [&view](const QString& script) {
            const auto answered = std::make_shared<bool>(false); // a late answer outlives this call
            view->page()->runJavaScript(script, [answered](const QVariant&) { *answered = true; });
            return QTest::qWaitFor([answered] { return *answered; }, 5000);
        };

        // "open-auth-url" reaches sign-in with the view that asked.
        QVERIFY(evaluate(QStringLiteral(
            "window.brindlewick.postMessage({type: 'open-auth-url', payload: {url: '/api/auth/google'}})")));
        QTRY_COMPARE(*m_log, QStringList{QStringLiteral("auth.open /api/auth/google")});
        QCOMPARE(dynamic_cast<FakeAuth&>(m_coordinator->auth()).lastView, view.get());

        // A frame of the web app's own origin posts through its parent.
        m_log->clear();
        QVERIFY(
            evaluate(QStringLiteral("document.getElementById('same').contentWindow.__postThroughParent('notify')")));
        QTRY_COMPARE(*m_log, QStringList{QStringLiteral("notify [Brindlewick] [] [-]")});

        // The view goes before the coordinator that handles its messages, and the address is put
        // back last, for the tests that post from port 8787.
        view.reset();
        m_coordinator.reset();
        defaults.setValue(QStringLiteral("BWAppURL"), previousURL);
    }

    void messagesFromOtherOriginsReachNoSubscriber_data()
    {
        QTest::addColumn<QString>("pageURL");
        // Differs from the configured address in the port alone, 8788 against 8787, so comparing
        // host names would not be enough.
        QTest::newRow("another port") << "http://127.0.0.1:8788/";
        QTest::newRow("another host") << "https://example.com/";
        QTest::newRow("no page") << "";
    }
    void messagesFromOtherOriginsReachNoSubscriber()
    {
        QFETCH(QString, pageURL);
        m_coordinator->start();
        m_log->clear();
        m_bridge->didReceiveScriptMessage(QStringLiteral("{\"type\":\"badge\",\"payload\":{\"count\":3}}"),
                                          QUrl(pageURL), nullptr);
        QCOMPARE(*m_log, QStringList{});
    }

    void subscribersRunInOrder()
    {
        m_coordinator->start();
        // Added after start, so it stands behind the coordinator's own handler. The coordinator's
        // "capture.hide" must come first, and handling a message there must not keep it from later
        // subscribers.
        m_bridge->appendHandler([log = m_log](const BridgeMessage& message) {
            log->append(QStringLiteral("second subscriber ") + message.type);
        });
        m_log->clear();
        post("{\"type\":\"capture-closed\"}");
        QCOMPARE(*m_log, (QStringList{"capture.hide", "second subscriber capture-closed"}));
    }

    void sendCommandShowsTheWindowFirst()
    {
        // Called without start: the window is created on demand, shown and activated, and only
        // then asked for its web view.
        m_coordinator->sendCommand(QStringLiteral("new-task"));
        QCOMPARE(*m_log, (QStringList{"mainWindow made", "window.show", "activate", "window.webView"}));
    }

    // A reopen shows the window and brings it to the front, whether or not
    // a window is visible already.
    void reopen()
    {
        AppDelegate delegate(*m_coordinator);
        delegate.applicationShouldHandleReopen(QString());
        // The second call adds "window.show" and "activate" but no second "mainWindow made", so
        // the window is created once and reused.
        delegate.applicationShouldHandleReopen(QString());
        QCOMPARE(*m_log, (QStringList{"mainWindow made", "window.show", "activate", "window.show", "activate"}));
    }

    void urlEventsFollowOnlyOurScheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("deep link") << "brindlewick://open/inbox" << QStringList{"deepLink brindlewick://open/inbox"};
        QTest::newRow("web URL") << "https://example.com/" << QStringList{};
        QTest::newRow("garbage") << "::::" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void urlEventsFollowOnlyOurScheme()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        AppDelegate delegate(*m_coordinator);
        delegate.handleURLEvent(text);
        // The coordinator has not been started here, so a link that arrives early is passed on
        // without creating a window.
        QCOMPARE(*m_log, expected);
    }

    void willFinishLaunchingLeavesTheNotificationServiceForLater()
    {
        AppDelegate delegate(*m_coordinator);
        // The empty log shows that no factory has run at this point, the one for notifications
        // included.
        delegate.applicationWillFinishLaunching();
        QCOMPARE(*m_log, QStringList{});
    }
};

// The theme the page reports reaches the installed theme.
#include "Brindlewick/shell/window/ShellTheme.h"
namespace {
// Keeps every name it is given, in order, so a rejected message shows as a missing entry.
class RecordingTheme : public ShellTheme {
public:
    void apply() override { }
    void setTheme(const QString& name) override { names.append(name); }
    bool isDark() const override { return false; }
    QColor backgroundColor() const override { return Qt::white; }
    QStringList names;
};
} // namespace

// Defined outside the class because it needs RecordingTheme, which is declared only after it.
void TestCoordinator::themeChangedGoesToTheTheme()
{
    auto theme = std::make_shared<RecordingTheme>();
    ShellTheme::install(theme);
    m_coordinator->start();
    post("{\"type\":\"theme-changed\",\"payload\":{\"theme\":\"night\",\"source\":\"observed\"}}");
    // A theme that is a number, and below it a message without a payload, must leave the theme
    // alone: no conversion to text and no empty name.
    post("{\"type\":\"theme-changed\",\"payload\":{\"theme\":7}}");
    post("{\"type\":\"theme-changed\"}");
    // Taken out before the comparison, because a failing QCOMPARE returns at once and would leave
    // this theme installed for later tests.
    ShellTheme::install(nullptr);
    QCOMPARE(theme->names, QStringList{"night"});
}

QTEST_MAIN(TestCoordinator)
#include "tst_coordinator.moc"
