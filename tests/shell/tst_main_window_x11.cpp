#include "Brindlewick/shell/menu/MainMenu.h"
#include "Brindlewick/shell/window/ShellDefaults.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "Brindlewick/shell/window/MainWindowController.h"
#include "shell/EngineFixture.h"
#include "support/EventWait.h"

#include <QProcess>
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
    std::unique_ptr<MainMenu> m_menu;

    QWidget* window() const { return m_controller->window(); }
    BWWebView* view() const { return m_controller->webView(); }

    static bool storedFullScreen()
    {
        return platform::UserDefaults::standard().value(ShellDefaults::MainWindowFullScreen).toBool();
    }

    // The states the window manager has put on the window (_NET_WM_STATE),
    // as it publishes them on the X server; none when they cannot be read.
    std::optional<QStringList> managerStates() const
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window()->winId()), QStringLiteral("_NET_WM_STATE")});
        if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
            return std::nullopt;
        // "_NET_WM_STATE(ATOM) = _NET_WM_STATE_A, _NET_WM_STATE_B" or "... not found."
        const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        QStringList states;
        if (equals >= 0)
            for (const QString& name : line.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                states.append(name.trimmed());
        return states;
    }

    // Whether the window manager shows the window in `state`: its published
    // states say so, nothing hides it, and the frame covers the screen's
    // width exactly when the state asks for it.
    bool managerShows(Qt::WindowStates state) const
    {
        const bool covers = window()->frameGeometry().width() >= window()->screen()->geometry().width() - 2;
        if ((window()->windowState() & ~Qt::WindowActive) != state || covers != (state != Qt::WindowNoState))
            return false;
        const std::optional<QStringList> states = managerStates();
        if (!states)
            return false;
        const bool maximised = states->contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"))
            && states->contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"));
        const bool fullScreen = states->contains(QLatin1String("_NET_WM_STATE_FULLSCREEN"));
        return !states->contains(QLatin1String("_NET_WM_STATE_HIDDEN"))
            && fullScreen == state.testFlag(Qt::WindowFullScreen)
            && (fullScreen || maximised == state.testFlag(Qt::WindowMaximized));
    }

    // The window in `state`, once the window manager has laid it out so. A
    // loaded window manager may take long: the wait ends when it has, and
    // its bound only stops one that never does.
    bool putInState(Qt::WindowStates state)
    {
        window()->setWindowState(state);
        return waitShown(state);
    }

    bool waitShown(Qt::WindowStates state)
    {
        if (waitUntil([&] { return managerShows(state); }, 60000))
            return true;
        qWarning("the window manager shows %s; Qt: state %d, frame %d of %d wide",
                 qPrintable(managerStates().value_or(QStringList()).join(' ')), int(window()->windowState()),
                 window()->frameGeometry().width(), window()->screen()->geometry().width());
        return false;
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
        MenuShell shell;
        shell.mainWindow = [this] { return window(); };
        shell.webView = [this] { return static_cast<QWebEngineView*>(view()); };
        m_menu = std::make_unique<MainMenu>(shell, platform::UserDefaults::standard());
        m_menu->install();
        m_menu->attachTo(window());
        QVERIFY(QTest::qWaitForWindowActive(window()));
        m_other.setWindowTitle(QStringLiteral("another application"));
        m_other.resize(300, 200);
    }

    void cleanupTestCase()
    {
        m_menu.reset();
        m_controller.reset();
    }

    void aMinimisedWindowComesBackAsItWasAndTakesTheFocus_data()
    {
        QTest::addColumn<Qt::WindowStates>("state");
        QTest::addColumn<bool>("byMenuKey");
        const QList<std::pair<const char*, Qt::WindowStates>> states{
            {"normal", Qt::WindowNoState}, {"maximised", Qt::WindowMaximized}, {"full screen", Qt::WindowFullScreen}};
        for (const auto& [name, state] : states) {
            QTest::addRow("%s, by the window manager", name) << state << false;
            QTest::addRow("%s, by the Window menu's Ctrl+M", name) << state << true;
        }
    }
    void aMinimisedWindowComesBackAsItWasAndTakesTheFocus()
    {
        QFETCH(Qt::WindowStates, state);
        QFETCH(bool, byMenuKey);
        QVERIFY(putInState(state));
        if (byMenuKey) {
            // The application's own request, on the way down, makes Qt drop
            // and set the maximised state again, which the window manager
            // briefly carries out.
            QTRY_VERIFY(window()->isActiveWindow());
            QTest::keyClick(window(), Qt::Key_M, Qt::ControlModifier);
        }
        m_other.show();
        m_other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_other));
        // Or the window manager is asked, as its frame's button or a taskbar
        // would.
        if (!byMenuKey)
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                       {QStringLiteral("windowminimize"), QString::number(window()->winId())}),
                     0);
        // The window manager has taken it off the screen.
        QVERIFY(waitUntil(
            [this] {
                return window()->isMinimized() && !window()->windowHandle()->isExposed()
                    && managerStates().value_or(QStringList()).contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
            },
            60000));
        QVERIFY(!m_controller->isWindowVisible());

        m_controller->show();
        QVERIFY(waitShown(state));
        QTRY_VERIFY_WITH_TIMEOUT(window()->windowHandle()->isExposed(), 10000);
        QTRY_VERIFY(window()->isActiveWindow());
        QVERIFY(m_controller->isWindowVisible());
        // Minimising was not leaving full screen.
        QCOMPARE(storedFullScreen(), state.testFlag(Qt::WindowFullScreen));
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
        QVERIFY(waitUntil(
            [this] {
                return window()->isFullScreen()
                    && managerStates().value_or(QStringList()).contains(QLatin1String("_NET_WM_STATE_FULLSCREEN"));
            },
            60000));
        QTRY_COMPARE(EngineFixture::evaluate(view(), QStringLiteral("document.fullscreenElement !== null")),
                     QVariant(true));
        EngineFixture::evaluate(view(), QStringLiteral("document.exitFullscreen()"));
        QTRY_VERIFY_WITH_TIMEOUT(!view()->isElementFullScreen(), 10000);
        QVERIFY(waitShown(state));
        QCOMPARE(storedFullScreen(), userFullScreen);
    }
};

QTEST_MAIN(TestMainWindowX11)
#include "tst_main_window_x11.moc"
