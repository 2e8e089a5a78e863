/*
 * Exercises MainWindowController with a real web view on pages from the fixture, while the launch
 * overlay and the theme are fakes that the tests control. Each controller made here gets a
 * FakeOverlay that reads and writes the one OverlayState in the test object, so a test sets flags
 * there and afterwards reads what the controller asked for. The navigation tests tell a route
 * change within the page from a load by window.__marker, which init() sets and a new document does
 * not have. Most tests share m_controller; those about a first show or a missing frame make their
 * own.
 */
#include "Brindlewick/shell/web/WebPolicy.h"
#include "Brindlewick/shell/window/LaunchOverlaying.h"
#include "Brindlewick/shell/window/MainContentView.h"
#include "Brindlewick/shell/window/MainWindowController.h"
#include "Brindlewick/shell/window/ShellDefaults.h"
#include "Brindlewick/shell/window/ShellTheme.h"
#include "Brindlewick/style/theme/ThemeController.h"
#include "platform/NotificationCenter.h"
#include "shell/EngineFixture.h"

#include <QTest>

namespace {

// The overlay state the main window reads, set by the test.
struct OverlayState {
    bool loaded = true;
    bool visible = false;
    bool offline = false;
    // Calls of startLaunchIfIdle(); a second show must not add one.
    int launches = 0;
    BWWebView* covered = nullptr;
    // Laid over the web view; none: the overlay shows nothing.
    QWidget* hosting = nullptr;
};

// Holds no state of its own, so assigning a fresh OverlayState in init() also reaches the overlays
// already made. The state is not owned and must outlive the controller.
class FakeOverlay : public LaunchOverlaying {
public:
    explicit FakeOverlay(OverlayState* state)
        : m_state(state)
    {
    }
    bool hasLoadedPage() const override { return m_state->loaded; }
    bool isVisible() const override { return m_state->visible; }
    bool isOffline() const override { return m_state->offline; }
    void startLaunchIfIdle() override { ++m_state->launches; }
    void applyTheme() override { }
    QWidget* hostingView() override { return m_state->hosting; }
    void cover(BWWebView* webView) override { m_state->covered = webView; }
    // Runs the work at once: what the controller puts off until drawing or launch happens within
    // the call.
    void afterDrawn(std::function<void()> work) override { work(); }
    void afterLaunch(std::function<void()> work) override { work(); }
    OverlayState* m_state;
};

class SwitchableTheme : public ShellTheme {
public:
    void apply() override { }
    // Stores the colour before posting, so that an observer reading it gets the new one. A name
    // not in the table keeps the current colour but still posts.
    void setTheme(const QString& name) override
    {
        static const QMap<QString, QColor> colours{{"light", QColor(0xF5F1E8)},
                                                   {"dark", QColor(0x121418)},
                                                   {"charcoal", QColor(0x161513)},
                                                   {"night", QColor(0x0A0F1E)}};
        colour = colours.value(name, colour);
        platform::NotificationCenter::defaultCenter().post(ThemeController::didChangeNotification);
    }
    bool isDark() const override { return colour != QColor(0xF5F1E8); }
    QColor backgroundColor() const override { return colour; }
    // Public so that a test can change it without the notification that setTheme() posts.
    QColor colour{0xF5F1E8};
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    EngineFixture m_fixture;
    // Declared before m_controller, hence destroyed after it: the overlays keep a pointer to this.
    OverlayState m_overlay;
    std::shared_ptr<SwitchableTheme> m_theme = std::make_shared<SwitchableTheme>();
    std::unique_ptr<MainWindowController> m_controller;

    BWWebView* view() const { return m_controller->webView(); }
    QVariant evaluate(const QString& script) { return EngineFixture::evaluate(view(), script); }

    std::unique_ptr<MainWindowController> makeController()
    {
        return std::make_unique<MainWindowController>(
            [this] { return std::make_unique<FakeOverlay>(&m_overlay); });
    }

    // The spy is made after the load was asked for; this works because loadFinished arrives
    // through the event loop, which runs in wait(). True means that a load ended, not that it
    // succeeded.
    bool waitForLoad()
    {
        QSignalSpy finished(view(), &QWebEngineView::loadFinished);
        return finished.wait(20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        ShellTheme::install(m_theme);
        WebPolicy::urlOpener() = [](const QUrl&) {};
        m_controller = makeController();
        QVERIFY(waitForLoad());
    }

    void init()
    {
        m_overlay = OverlayState{};
        if (view()->url().path() != QLatin1String("/")) {
            view()->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/")));
            QVERIFY(waitForLoad());
        }
        // Set after any load, which would wipe them.
        evaluate(QStringLiteral("window.__marker = true; window.__pops = 0"));
    }

    void cleanupTestCase()
    {
        // The controller goes first, while the theme it uses is still installed.
        m_controller.reset();
        ShellTheme::install(nullptr);
    }

    void theWindowHasItsSizes()
    {
        QWidget* window = m_controller->window();
        // 900x600 where the screen has room (tst_main_window_first_frame);
        // never more than this small test screen.
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        // boundedTo() takes the smaller of each dimension: a window of 800x560 would need a
        // minimum of 800x560, one of 1280x820 a minimum of 900x600.
        QCOMPARE(window->minimumSize(), QSize(900, 600).boundedTo(window->size()));
        QVERIFY(window->size().boundedTo(available) == window->size());
        QCOMPARE(window->windowTitle(), QStringLiteral("Brindlewick"));
    }

    // inPlace is expected for an in-app path on a loaded app, unless the overlay is both visible
    // and offline; either flag alone does not force a load. route is the text the page shows
    // afterwards.
    void navigate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("route");
        QTest::newRow("loaded app") << "/tasks" << true << false << false << true << "/tasks";
        QTest::newRow("query kept") << "/settings/integrations/google?status=ok" << true << false << false << true
                                    << "/settings/integrations/google?status=ok";
        QTest::newRow("overlay up, not offline") << "/chat" << true << true << false << true << "/chat";
        QTest::newRow("offline overlay") << "/tasks" << true << true << true << false << "/tasks";
        QTest::newRow("offline, overlay gone") << "/tasks" << true << false << true << true << "/tasks";
        QTest::newRow("page never loaded") << "/inbox" << false << false << false << false << "/inbox";
        // Without the leading slash the path is loaded, not routed in the page, and still ends at
        // /inbox.
        QTest::newRow("not an in-app path") << "inbox" << true << false << false << false << "/inbox";
        QTest::newRow("backslash: not a URL, the app itself") << "/a\\b" << true << false << false << false << "/";
    }
    void navigate()
    {
        QFETCH(QString, path);
        QFETCH(bool, loaded);
        QFETCH(bool, visible);
        QFETCH(bool, offline);
        QFETCH(bool, inPlace);
        QFETCH(QString, route);
        m_overlay.loaded = loaded;
        m_overlay.visible = visible;
        m_overlay.offline = offline;
        // Made before navigate(), so that a load started by it cannot be missed and the in-place
        // rows can count none.
        QSignalSpy finished(view(), &QWebEngineView::loadFinished);
        m_controller->navigate(path);
        if (inPlace) {
            // In place means one pop counted in the page, the marker kept and no load.
            QTRY_COMPARE_WITH_TIMEOUT(evaluate(QStringLiteral("window.__pops")).toInt(), 1, 10000);
            QCOMPARE(evaluate(QStringLiteral("window.__marker")).toBool(), true);
            QCOMPARE(finished.size(), 0);
        } else {
            QVERIFY(finished.wait(20000));
            QCOMPARE(evaluate(QStringLiteral("typeof window.__marker")).toString(), QStringLiteral("undefined"));
        }
        QCOMPARE(evaluate(QStringLiteral("document.getElementById('route').textContent")).toString(), route);
    }

    void navigateWhileLoadingLoads()
    {
        view()->load(QUrl(m_fixture.appOrigin() + QStringLiteral("/never")));
        QTRY_VERIFY(view()->isLoading());
        // The overlay reports a loaded page here, so the load still running in the view is what
        // must keep navigate() from changing the route in the page.
        m_controller->navigate(QStringLiteral("/tasks"));
        QVERIFY(waitForLoad());
        QCOMPARE(view()->url().path(), QStringLiteral("/tasks"));
    }

    void aNetworkPathNeverRunsInThePage()
    {
        // "//host" would be another site: it is loaded as a URL, so the
        // navigation policy decides, and the page stays.
        QStringList opened;
        WebPolicy::urlOpener() = [&opened](const QUrl& url) { opened.append(url.toString()); };
        m_controller->navigate(QStringLiteral("//example.com/x"));
        // The address takes the scheme of the app's origin, so //example.com/x comes out as http.
        // It reaches the opener instead of the view.
        QTRY_COMPARE_WITH_TIMEOUT(opened, QStringList{"http://example.com/x"}, 10000);
        // The opener captured the local list by reference and must be replaced before the test
        // returns.
        WebPolicy::urlOpener() = [](const QUrl&) {};
        QCOMPARE(evaluate(QStringLiteral("window.__marker")).toBool(), true);
    }

    void theThemePaintsWindowContentAndPage_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("light") << "light" << QColor(0xF5F1E8);
        QTest::newRow("dark") << "dark" << QColor(0x121418);
        QTest::newRow("charcoal") << "charcoal" << QColor(0x161513);
        QTest::newRow("night") << "night" << QColor(0x0A0F1E);
    }
    void theThemePaintsWindowContentAndPage()
    {
        QFETCH(QString, theme);
        QFETCH(QColor, colour);
        m_theme->setTheme(theme);
        // Compared without waiting: the colour must be in place in all three when setTheme()
        // returns.
        QCOMPARE(m_controller->window()->palette().color(QPalette::Window), colour);
        QCOMPARE(m_controller->container()->backgroundColor(), colour);
        QCOMPARE(view()->page()->backgroundColor(), colour);
        // The content view paints it where nothing covers it.
        MainContentView bare;
        bare.resize(40, 40);
        bare.setBackgroundColor(m_controller->container()->backgroundColor());
        QCOMPARE(bare.grab().toImage().pixelColor(20, 20), colour);
    }

    // Under "system" the theme posts nothing when the desktop turns dark:
    // the window follows the desktop's own notice of the change.
    void aDesktopAppearanceChangeRepaintsUnderTheSystemTheme()
    {
        m_theme->setTheme(QStringLiteral("light"));
        // Sets the field directly, so no notification goes out and the event below is the sole
        // trigger.
        m_theme->colour = QColor(0x121418); // the desktop went dark
        QEvent change(QEvent::ThemeChange);
        QCoreApplication::sendEvent(m_controller->window(), &change);
        QTRY_COMPARE(m_controller->container()->backgroundColor(), QColor(0x121418));
        QCOMPARE(m_controller->window()->palette().color(QPalette::Window), QColor(0x121418));
        QCOMPARE(view()->page()->backgroundColor(), QColor(0x121418));
        m_theme->setTheme(QStringLiteral("light"));
    }

    void firstShowRestoresFullScreenOnce()
    {
        platform::UserDefaults::standard().setValue(ShellDefaults::MainWindowFullScreen, true);
        auto controller = makeController();
        QWidget* window = controller->window();
        controller->show();
        QVERIFY(window->isFullScreen());
        QCOMPARE(m_overlay.launches, 1);

        window->showNormal();
        QTRY_COMPARE(platform::UserDefaults::standard().value(ShellDefaults::MainWindowFullScreen).toBool(), false);
        // Stored by hand after the window has left full screen: a show() that applied the setting
        // again would go full screen, and the check below would fail.
        platform::UserDefaults::standard().setValue(ShellDefaults::MainWindowFullScreen, true);
        controller->show();
        QVERIFY(!window->isFullScreen());
        QCOMPARE(m_overlay.launches, 1);

        window->showFullScreen();
        QTRY_COMPARE(platform::UserDefaults::standard().value(ShellDefaults::MainWindowFullScreen).toBool(), true);
        window->showNormal();
        platform::UserDefaults::standard().remove(ShellDefaults::MainWindowFullScreen);
    }

    // The window and its overlay show without the web view; the web view,
    // made on first use, goes under the overlay and reports to it.
    void theWindowShowsBeforeItsWebViewIsMade()
    {
        auto* cover = new QWidget; // the window's once laid out
        m_overlay.hosting = cover;
        auto controller = makeController();
        controller->show();
        QVERIFY(controller->window()->isVisible());
        QCOMPARE(m_overlay.launches, 1);
        QVERIFY(!controller->hasWebView());
        QVERIFY(!m_overlay.covered);

        // This first call makes the view; a later one must return the same.
        BWWebView* made = controller->webView();
        QVERIFY(made);
        QCOMPARE(controller->webView(), made);
        QCOMPARE(m_overlay.covered, made);
        QVERIFY(made->isVisible());
        // Qt keeps sibling widgets in stacking order, lowest first, so the web view must have the
        // smaller index to lie under the cover.
        const QObjectList stacking = controller->container()->children();
        QVERIFY(stacking.indexOf(made) < stacking.indexOf(cover));
        QTRY_COMPARE(made->geometry(), cover->geometry());
    }

    void closingHidesAndShowingKeepsThePage()
    {
        m_controller->show();
        QWidget* window = m_controller->window();
        QVERIFY(window->isVisible());
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(!m_controller->isWindowVisible());
        m_controller->show();
        QVERIFY(window->isVisible());
        // The marker shows that the document lived through the close: the window was hidden, not
        // destroyed.
        QCOMPARE(evaluate(QStringLiteral("window.__marker")).toBool(), true);
    }

    void theFrameIsSavedAndRestored()
    {
        m_controller->show();
        QWidget* window = m_controller->window();
        window->setGeometry(QRect(QPoint(37, 41), QSize(1000, 700)));
        QTRY_VERIFY(platform::UserDefaults::standard().contains(ShellDefaults::MainWindowFrame));
        auto second = makeController();
        QCOMPARE(second->window()->size(), QSize(1000, 700));
        // Compared with where the first window really is, not with 37,41, since a window manager
        // may have placed it elsewhere.
        QCOMPARE(second->window()->geometry().topLeft(), window->geometry().topLeft());
        platform::UserDefaults::standard().remove(ShellDefaults::MainWindowFrame);
    }

    void withoutASavedFrameTheWindowIsCentred()
    {
        // A frame left in the defaults by an earlier test would be restored instead of the window
        // being centred.
        platform::UserDefaults::standard().remove(ShellDefaults::MainWindowFrame);
        auto controller = makeController();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(available.contains(controller->window()->geometry()));
        QCOMPARE(controller->window()->geometry().center(), available.center());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
