#include "Brindlewick/shell/window/ShellDefaults.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "Brindlewick/shell/window/MainWindowController.h"
#include "shell/EngineFixture.h"

#include <QScreen>
#include <QTest>
#include <QWindow>

Q_DECLARE_METATYPE(Qt::WindowStates)

// The main window under a real window manager: what the desktop shows of
// it, and which window has the focus.
class TestMainWindowX11 : public QObject {
    Q_OBJECT
    EngineFixture m_fixture;
    std::unique_ptr<MainWindowController> m_controller;
    // Another application's window, in front when the test needs one.
    QWidget m_other;

    QWidget* window() const { return m_controller->window(); }
    BWWebView* view() const { return m_controller->webView(); }

    static bool storedFullScreen()
    {
        return platform::UserDefaults::standard().value(ShellDefaults::MainWindowFullScreen).toBool();
    }

    // The window in `state`, once the window manager has laid it out so.
    bool putInState(Qt::WindowStates state)
    {
        window()->setWindowState(state);
        const QRect screen = window()->screen()->geometry();
        return QTest::qWaitFor(
            [&] {
                const QRect frame = window()->frameGeometry();
                const bool covers = frame.width() >= screen.width() - 2;
                return (window()->windowState() & ~Qt::WindowActive) == state
                    && covers == (state != Qt::WindowNoState);
            },
            10000);
    }

    bool loadPage(const QString& path)
    {
        QSignalSpy finished(view(), &QWebEngineView::loadFinished);
        view()->load(QUrl(m_fixture.appOrigin() + path));
        return finished.wait(20000) && finished.first().first().toBool();
    }

    static void addStates()
    {
        QTest::addColumn<Qt::WindowStates>("state");
        QTest::newRow("normal") << Qt::WindowStates(Qt::WindowNoState);
        QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized);
        QTest::newRow("full screen") << Qt::WindowStates(Qt::WindowFullScreen);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        WebPolicy::urlOpener() = [](const QUrl&) {};
        m_controller = std::make_unique<MainWindowController>();
        m_controller->show();
        view(); // the page once the window shows, as the application makes it
        QVERIFY(QTest::qWaitForWindowActive(window()));
        m_other.setWindowTitle(QStringLiteral("another application"));
        m_other.resize(300, 200);
    }

    void cleanupTestCase() { m_controller.reset(); }

    void aMinimisedWindowComesBackAsItWasAndTakesTheFocus_data() { addStates(); }
    void aMinimisedWindowComesBackAsItWasAndTakesTheFocus()
    {
        QFETCH(Qt::WindowStates, state);
        QVERIFY(putInState(state));
        m_other.show();
        m_other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_other));
        window()->showMinimized();
        // The window manager has taken it off the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!window()->windowHandle()->isExposed(), 10000);
        QVERIFY(window()->isMinimized());
        QVERIFY(!m_controller->isWindowVisible());

        m_controller->show();
        QTRY_VERIFY_WITH_TIMEOUT(window()->windowHandle()->isExposed(), 10000);
        QTRY_VERIFY(!window()->isMinimized());
        QTRY_COMPARE_WITH_TIMEOUT(window()->windowState() & ~Qt::WindowActive, state, 15000);
        QTRY_VERIFY(window()->isActiveWindow());
        QVERIFY(m_controller->isWindowVisible());
        m_other.hide();
    }

    void leavingElementFullScreenReturnsToTheEarlierState_data() { addStates(); }
    void leavingElementFullScreenReturnsToTheEarlierState()
    {
        QFETCH(Qt::WindowStates, state);
        QVERIFY(putInState(state));
        const bool userFullScreen = state.testFlag(Qt::WindowFullScreen);
        QTRY_COMPARE(storedFullScreen(), userFullScreen);
        QVERIFY(loadPage(QStringLiteral("/element-full-screen.html")));
        QTRY_VERIFY(window()->isActiveWindow());

        // A click on the page's button asks for full screen; the page then
        // leaves it by itself.
        // A click that comes before the page takes input is clicked again.
        const auto clicked = [this] {
            return EngineFixture::evaluate(view(), QStringLiteral("window.__clicks")).toInt() > 0;
        };
        for (int attempt = 0; attempt < 5 && !clicked(); ++attempt) {
            QWidget* surface = view()->focusProxy();
            QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
            if (QTest::qWaitFor(clicked, 2000))
                break;
        }
        QVERIFY(clicked());
        QTRY_VERIFY_WITH_TIMEOUT(view()->isElementFullScreen(), 10000);
        QTRY_VERIFY(window()->isFullScreen());
        QTRY_COMPARE(EngineFixture::evaluate(view(), QStringLiteral("document.fullscreenElement !== null")),
                     QVariant(true));
        EngineFixture::evaluate(view(), QStringLiteral("document.exitFullscreen()"));
        QTRY_VERIFY_WITH_TIMEOUT(!view()->isElementFullScreen(), 10000);
        QTRY_COMPARE(window()->windowState() & ~Qt::WindowActive, state);
        QCOMPARE(storedFullScreen(), userFullScreen);
    }
};

QTEST_MAIN(TestMainWindowX11)
#include "tst_main_window_x11.moc"
