// The capture panel on an X server under a window manager (openbox, no
// compositor): opened by the global shortcut over another application's
// window, with the keyboard in its editor; its rules for lost focus; its
// keys; and its shape without and with a compositing manager.
#include "CaptureFakes.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/panel/CapturePanelPlacement.h"
#include "Brindlewick/capture/panel/CapturePanelX11.h"
#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"
#include "Brindlewick/style/palette/GlancePalette.h"
#include "platform/Compositing.h"
#include "platform/GlobalShortcut.h"
#include "support/FakeCompositor.h"
#include "support/ScreenPixel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

using Phase = QuickCaptureModel::Phase;

namespace {

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool sendKeys(const QString& keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

QString xprop(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput());
}

// The windows the window manager keeps, as it lists them on the root
// (_NET_CLIENT_LIST_STACKING: bottom to top).
QStringList clientList(const QString& property = QStringLiteral("_NET_CLIENT_LIST"))
{
    const QString line = xprop({QStringLiteral("-root"), property});
    QStringList windows;
    for (const QString& id : line.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        windows.append(QString::number(id.trimmed().toULong(nullptr, 16)));
    return windows;
}

// The window the X server sends the keys to (its input focus). Neither the
// window manager's active window nor Qt's focus widget tells that: openbox
// leaves _NET_ACTIVE_WINDOW naming a panel put away (nothing else took the
// focus), and Qt counts the panel's editor focused as soon as the show has
// run, before the panel has asked for the keyboard (it does once it handles
// the map). Keys typed before then go to the window manager's own window.
WId keyboardWindow()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return 0;
    return process.readAllStandardOutput().trimmed().toULongLong();
}

WId activeWindow()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return 0;
    return process.readAllStandardOutput().trimmed().toULongLong();
}

// What another client of the X server sees of one window's size: the height
// it had when the window was mapped, and each height it was given after
// that, in the server's order.
class WindowHeightWatch {
public:
    explicit WindowHeightWatch(WId window)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_window(xcb_window_t(window))
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_window, XCB_CW_EVENT_MASK, &mask);
        if (xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr)) {
            m_height = geometry->height;
            std::free(geometry);
        }
    }
    ~WindowHeightWatch() { xcb_disconnect(m_connection); }
    WindowHeightWatch(const WindowHeightWatch&) = delete;
    WindowHeightWatch& operator=(const WindowHeightWatch&) = delete;

    // Takes in every event the server sent before this call (one round trip).
    void catchUp()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (configure->window == m_window && configure->height != m_height) {
                    m_height = configure->height;
                    if (m_heightAtMap)
                        m_heightsAfterMap.append(m_height);
                }
            } else if (type == XCB_MAP_NOTIFY && !m_heightAtMap) {
                m_heightAtMap = m_height;
            }
            std::free(event);
        }
    }
    std::optional<int> heightAtMap() const { return m_heightAtMap; }
    QList<int> heightsAfterMap() const { return m_heightsAfterMap; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    int m_height = 0;
    std::optional<int> m_heightAtMap;
    QList<int> m_heightsAfterMap;
};

const QColor otherColour(200, 40, 40);

// The window manager's process: openbox, started beside this test by the
// script that runs it.
qint64 windowManagerPid()
{
    QProcess process;
    process.start(QStringLiteral("pgrep"),
                  {QStringLiteral("-P"), QString::number(::getppid()), QStringLiteral("-x"), QStringLiteral("openbox")});
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return 0;
    return process.readAllStandardOutput().trimmed().toLongLong();
}

// The window manager, held still on demand and let go at the end at the
// latest.
class WindowManagerHold {
public:
    WindowManagerHold()
        : m_pid(pid_t(windowManagerPid()))
    {
    }
    ~WindowManagerHold() { letGo(); }
    WindowManagerHold(const WindowManagerHold&) = delete;
    WindowManagerHold& operator=(const WindowManagerHold&) = delete;

    bool isFound() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool hold() { return m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0; }
    bool letGo() { return m_pid > 0 && ::kill(m_pid, SIGCONT) == 0; }

private:
    pid_t m_pid;
};

// How many pixels of two images of one size differ by more than a little.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 8 || std::abs(p.green() - q.green()) > 8
                || std::abs(p.blue() - q.blue()) > 8)
                ++count;
        }
    return count;
}

// Runs `seen` at each press of Return delivered to the application.
class KeyWatch : public QObject {
public:
    explicit KeyWatch(std::function<void()> seen)
        : m_seen(std::move(seen))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
            m_seen();
        return false;
    }

private:
    std::function<void()> m_seen;
};

} // namespace

class TestCapturePanelX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_recordings;
    std::shared_ptr<FakeUploader> m_uploader;
    std::shared_ptr<platform::FixedClock> m_clock;
    std::unique_ptr<CapturePanelController> m_controller;
    std::unique_ptr<GlobalShortcut> m_shortcut;
    std::unique_ptr<QWidget> m_other;
    QLineEdit* m_otherField = nullptr;
    QList<quint32> m_keyTimes;

    CapturePanel* panel() const { return m_controller->panel(); }

    // The user works in another application's window, then presses the
    // shortcut: the panel opens over it with the keyboard in its editor.
    void openWithTheShortcut()
    {
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
        QTRY_VERIFY(panel() && panelShown());
        waitForTheKeyboardInTheEditor();
    }

    // What the user types now goes into the panel's editor: the server sends
    // the keys to the panel, the window manager counts it active, and in the
    // panel the editor has the focus.
    void waitForTheKeyboardInTheEditor()
    {
        QTRY_COMPARE(keyboardWindow(), panel()->winId());
        QTRY_COMPARE(activeWindow(), panel()->winId());
        QTRY_VERIFY(panel()->view()->editor()->hasFocus());
    }

    // On the screen for Qt and for the X server alike; put away, neither.
    bool panelShown() const { return panel()->isOnScreen() && CapturePanelX11::isViewable(panel()); }
    bool panelHidden() const { return !panel()->isOnScreen() && !CapturePanelX11::isViewable(panel()); }

    bool accessiblyHidden() const
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(panel());
        return accessible && accessible->state().invisible;
    }

    void activateOther() { QVERIFY(xdotool({QStringLiteral("windowactivate"), QString::number(m_other->winId())})); }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(m_recordings.isValid());
    }

    void init()
    {
        m_uploader = std::make_shared<FakeUploader>();
        m_clock = std::make_shared<platform::FixedClock>(platform::Instant::fromSecondsSince1970(1000));
        VoiceRecorderSettings settings;
        settings.source = QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5");
        settings.folder = m_recordings.filePath(QStringLiteral("recordings"));
        CapturePanelHooks hooks;
        hooks.uploader = [uploader = m_uploader] { return uploader; };
        hooks.isSignedIn = [] { return true; };
        m_controller =
            std::make_unique<CapturePanelController>(hooks, std::make_shared<VoiceRecorder>(settings), m_clock);
        m_controller->prewarm();

        m_keyTimes.clear();
        m_shortcut = std::make_unique<GlobalShortcut>();
        QVERIFY2(m_shortcut->setBinding(GlobalShortcut::defaultBinding()), qPrintable(m_shortcut->errorString()));
        connect(m_shortcut.get(), &GlobalShortcut::activated, this, [this](quint32 time) {
            m_keyTimes << time;
            m_controller->toggle(time);
        });

        // Another window, under where the panel opens, that the user types in.
        m_other = std::make_unique<QWidget>();
        m_other->setWindowTitle(QStringLiteral("another application"));
        QPalette palette = m_other->palette();
        palette.setColor(QPalette::Window, otherColour);
        m_other->setPalette(palette);
        m_other->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(m_other.get());
        m_otherField = new QLineEdit;
        layout->addWidget(m_otherField);
        layout->addStretch();
        m_other->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(100, 100, -100, -100));
        m_other->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_other.get()));
        activateOther();
        QTRY_COMPARE(activeWindow(), m_other->winId());
        QTRY_VERIFY(m_otherField->hasFocus());
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("busy")}));
        QTRY_COMPARE(m_otherField->text(), QStringLiteral("busy"));
    }

    void cleanup()
    {
        m_shortcut.reset();
        m_controller.reset();
        m_other.reset();
    }

    void theShortcutOpensThePanelOverAnotherWindowWithTheEditorFocused()
    {
        openWithTheShortcut();
        QCOMPARE(m_keyTimes.size(), 1);
        QVERIFY(m_keyTimes.first() > 0);
        QVERIFY(QApplication::activeWindow() == panel());
        // Above other windows, out of the task bar and pager, and on every
        // workspace (openbox keeps that as the desktop number; it drops the
        // sticky state, which it does not support).
        const QList<QByteArray> states = CapturePanelX11::windowStates(panel());
        for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(states.contains(state), states.join(' ').constData());
        QCOMPARE(CapturePanelX11::windowDesktop(panel()), qint64(0xFFFFFFFF));
        // What the user types goes into the capture.
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("call Ada")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("call Ada"));
        QCOMPARE(m_otherField->text(), QStringLiteral("busy"));
        // The same shortcut again puts it away and keeps the text.
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
        QTRY_VERIFY(panelHidden());
        QCOMPARE(m_controller->model()->text(), QStringLiteral("call Ada"));
    }

    // With no other window to take the focus, the panel put away and shown
    // again at once (the panel closed itself on "Saved" and the user
    // presses the shortcut) gets the keyboard in its editor every time.
    void shownAgainAtOnceTheEditorHasTheKeyboard()
    {
        m_other->hide();
        QTRY_VERIFY(!CapturePanelX11::isViewable(m_other.get()));
        for (int show = 0; show < 5; ++show) {
            QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
            QTRY_VERIFY(panel() && panelShown());
            waitForTheKeyboardInTheEditor();
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("show %1").arg(show)));
            m_controller->hide();
            QTRY_VERIFY(!panel()->isOnScreen());
        }
        openWithTheShortcut();
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("typed")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("typed"));
    }

    // The window manager maps the panel while the program is held up, and
    // the program handles the map only later: the panel asks for the
    // keyboard then, and what the user types once it has it goes into the
    // capture. Until then the server sends the panel no key, though Qt
    // already counts the editor focused and openbox still names the panel
    // active from its show before.
    void thePanelTakesTheKeyboardWhenTheProgramCatchesUpWithTheMap()
    {
        m_other->hide();
        QTRY_VERIFY(!CapturePanelX11::isViewable(m_other.get()));
        openWithTheShortcut();
        m_controller->hide();
        QTRY_VERIFY(panelHidden());

        WindowManagerHold windowManager;
        QVERIFY(windowManager.isFound());
        QVERIFY(windowManager.hold());
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
        QTRY_VERIFY(panel()->isVisible());
        QVERIFY(!CapturePanelX11::isViewable(panel()));
        // The window manager maps the panel while the program's event loop
        // stands still, and is held again before it hears the panel ask for
        // the keyboard; it goes on a moment later.
        QVERIFY(windowManager.letGo());
        const QDeadlineTimer deadline(5000);
        while (!CapturePanelX11::isViewable(panel()) && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        QVERIFY(windowManager.hold());
        QVERIFY(panelShown());
        QTimer::singleShot(500, this, [pid = windowManager.pid()] { ::kill(pid, SIGCONT); });

        waitForTheKeyboardInTheEditor();
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("typed")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("typed"));
    }

    // Built at launch and prepared one turn later, the panel shows nothing
    // until the first press: no map, nothing the window manager took in,
    // the other window's pixels where it will open. The first press opens
    // it empty, with the keyboard in its editor and the card drawn whole.
    void thePreparedPanelShowsNothingUntilTheFirstPressOpensIt()
    {
        QTRY_VERIFY(panel()->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!panel()->isVisible());
        QVERIFY(!CapturePanelX11::isViewable(panel()));
        const QString id = QString::number(panel()->winId());
        QVERIFY(!clientList().contains(id));
        // Never mapped: a window manager marks every window it took in.
        QVERIFY(!xprop({QStringLiteral("-id"), id, QStringLiteral("WM_STATE")}).contains(QStringLiteral("window state")));
        const QRect opensAt = CapturePanelPlacement::panelFrame(
            CapturePanel::panelWidth, CapturePanel::panelMinimumHeight,
            CapturePanelPlacement::availableAreaUnderPointer(
                {{QGuiApplication::primaryScreen()->geometry(), QGuiApplication::primaryScreen()->availableGeometry()}},
                QCursor::pos(), 0));
        QCOMPARE(screenPixel(opensAt.center()), otherColour);

        openWithTheShortcut();
        QVERIFY(m_controller->model()->isEmpty());
        QVERIFY(panel()->view()->editor()->toPlainText().isEmpty());
        QVERIFY(!panel()->view()->saveButton()->isEnabled());
        QCOMPARE(panel()->view()->keyHints().size(), 3);
        // On the screen, the card as the panel draws it now (inside its
        // rounded corners; the caret may blink).
        const QRect card = panel()->cardGeometry();
        const QRect inside = card.adjusted(16, 16, -16, -16);
        QImage drawn = panel()->grab(inside.translated(-panel()->geometry().topLeft())).toImage();
        drawn = drawn.scaled(inside.size()).convertToFormat(QImage::Format_RGB32);
        QImage shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            (shown = QGuiApplication::primaryScreen()
                         ->grabWindow(0, inside.x(), inside.y(), inside.width(), inside.height())
                         .toImage()
                         .convertToFormat(QImage::Format_RGB32),
             differingPixels(shown, drawn) < 200),
            5000);
        shown.save(QDir::temp().filePath(QStringLiteral("capture-panel-first-show.png")));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("first words")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("first words"));
    }

    // Prepared at launch for the screen as it is, with a compositor or
    // without: the panel has the form the first press will show (a shadow
    // only where a compositor runs), so the picture drawn ahead is the one
    // that press puts up. Before, it was prepared with a shadow always, and
    // without a compositor the first press drew the card again before the
    // map.
    void thePanelIsPreparedForTheScreenAsItIs_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("no compositor") << false;
        QTest::newRow("a compositor") << true;
    }

    void thePanelIsPreparedForTheScreenAsItIs()
    {
        QFETCH(bool, compositor);
        std::optional<FakeCompositor> running;
        if (compositor)
            running.emplace();
        QTRY_COMPARE(platform::Compositing::isActive(), compositor);
        CapturePanelController controller({}, std::make_shared<VoiceRecorder>(), m_clock);
        controller.prewarm();
        QTRY_VERIFY(controller.panel()->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!controller.panel()->isVisible());
        QCOMPARE(controller.panel()->isCompositing(), compositor);
        QCOMPARE(controller.panel()->shadowMargins().isNull(), !compositor);
    }

    // The card is on the screen from the press on, also while the window
    // manager has not taken the panel in yet (here it is held stopped):
    // the program's own cover shows it, without a compositor, and goes
    // when the panel is up, with the keyboard in its editor; a window
    // manager that never maps the panel leaves the cover up no longer
    // than a second. With a compositor the panel shows alone, when the
    // window manager maps it.
    void theCardIsOnTheScreenBeforeTheWindowManagerMapsThePanel_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<bool>("mapsLate");
        QTest::newRow("no compositor") << false << false;
        QTest::newRow("no compositor, the window manager maps after the cover's time") << false << true;
        QTest::newRow("a compositor") << true << false;
    }

    void theCardIsOnTheScreenBeforeTheWindowManagerMapsThePanel()
    {
        QFETCH(bool, compositor);
        QFETCH(bool, mapsLate);
        std::optional<FakeCompositor> running;
        if (compositor)
            running.emplace();
        QTRY_COMPARE(platform::Compositing::isActive(), compositor);
        // The panel as it last was: shown once and put away.
        openWithTheShortcut();
        m_controller->hide();
        QTRY_VERIFY(panelHidden());
        activateOther();
        QTRY_COMPARE(activeWindow(), m_other->winId());
        const QPoint inside = panel()->cardGeometry().topRight() + QPoint(-24, 6);
        QTRY_COMPARE(screenPixel(inside), otherColour);
        const QColor card = GlancePalette{panel()->view()->theme()}.background();

        WindowManagerHold windowManager;
        QVERIFY(windowManager.isFound());
        QVERIFY(windowManager.hold());
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
        QTRY_VERIFY(panel()->isVisible());
        if (compositor) {
            QTest::qWait(300);
            QCOMPARE(screenPixel(inside), otherColour);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(screenPixel(inside), card, 500);
            QVERIFY(!CapturePanelX11::isViewable(panel()));
            // The card as the cover shows it, with some of the window behind.
            const QRect around = panel()->geometry().adjusted(-20, -20, 20, 20);
            QGuiApplication::primaryScreen()
                ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                .save(QDir::temp().filePath(QStringLiteral("capture-panel-cover-%1.png")
                                                .arg(QTest::currentDataTag())
                                                .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                .remove(QLatin1Char(','))));
        }
        if (mapsLate) {
            // Longer than the cover stays: it goes, and the window behind shows again.
            QTRY_COMPARE_WITH_TIMEOUT(screenPixel(inside), otherColour, 3000);
            QVERIFY(!panel()->cover().isShown());
        }
        windowManager.letGo();
        QTRY_VERIFY(panelShown());
        waitForTheKeyboardInTheEditor();
        QTRY_VERIFY(!panel()->cover().isShown());
        QTRY_COMPARE(screenPixel(inside), card);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("typed")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("typed"));
    }

    // The card, as the show draws it, is on the screen as soon as the
    // window manager maps the panel, before the program has handled the
    // map or drawn anything: the program's thread is held up right after
    // it handled the press, and meanwhile the screen is read back from the
    // X server. Rows: the card prepared at launch; a draft put away; the
    // capture changed while the panel was away; an error up when the panel
    // was put away (the next show starts without it).
    void theCardIsOnTheScreenBeforeTheProgramDraws_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("first show") << QString();
        QTest::newRow("a draft put away") << QStringLiteral("draft");
        QTest::newRow("changed while away") << QStringLiteral("changed");
        QTest::newRow("an error up when put away") << QStringLiteral("error");
    }

    void theCardIsOnTheScreenBeforeTheProgramDraws()
    {
        QFETCH(QString, before);
        QString expectedText;
        if (!before.isEmpty()) {
            openWithTheShortcut();
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("a draft to keep")}));
            expectedText = QStringLiteral("a draft to keep");
            QTRY_COMPARE(m_controller->model()->text(), expectedText);
            if (before == QLatin1String("error")) {
                m_uploader->failWith = BWDataError::offline();
                QVERIFY(sendKeys(QStringLiteral("Return")));
                QTRY_VERIFY(m_controller->model()->error().has_value());
            }
            QVERIFY(sendKeys(QStringLiteral("Escape")));
            QTRY_VERIFY(panelHidden());
            if (before == QLatin1String("changed")) {
                // Changed once the program has gone on with the other
                // window, not within the put-away's own turn.
                QTRY_VERIFY(m_other->isActiveWindow());
                expectedText = QStringLiteral("changed while the panel was away");
                m_controller->model()->setText(expectedText);
            }
        }

        int differing = -1;
        QImage drawn;
        QImage shown;
        const auto holdUp = connect(m_shortcut.get(), &GlobalShortcut::activated, this, [&] {
            // The panel is shown; no event of the window system is handled
            // and nothing is drawn to the window until this returns.
            const QRect inside = panel()->cardGeometry().adjusted(16, 16, -16, -16);
            drawn = panel()->grab(inside.translated(-panel()->geometry().topLeft())).toImage();
            drawn = drawn.scaled(inside.size()).convertToFormat(QImage::Format_RGB32);
            const QDeadlineTimer deadline(5000);
            do {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                shown = QGuiApplication::primaryScreen()
                            ->grabWindow(0, inside.x(), inside.y(), inside.width(), inside.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
                differing = differingPixels(shown, drawn);
            } while (differing >= 20 && !deadline.hasExpired());
        });
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
        QTRY_VERIFY(differing >= 0);
        disconnect(holdUp);
        shown.save(QDir::temp().filePath(QStringLiteral("capture-panel-before-drawn-%1.png")
                                             .arg(QTest::currentDataTag())
                                             .replace(QLatin1Char(' '), QLatin1Char('-'))));
        QVERIFY2(differing < 20, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));

        // Then the panel goes on as ever: the keyboard in its editor.
        QTRY_VERIFY(panelShown());
        waitForTheKeyboardInTheEditor();
        QCOMPARE(m_controller->model()->error(), std::nullopt);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral(" more")}));
        QTRY_COMPARE(m_controller->model()->text(), expectedText + QStringLiteral(" more"));
    }

    // Put away, the panel leaves the window manager's hands; the shortcut
    // brings the same window back above the application the user is in,
    // with its hints and the keyboard in its editor.
    void theSecondShowRestoresTheKeptPanelOnTopWithTheFocus()
    {
        openWithTheShortcut();
        const WId window = panel()->winId();
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("first")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("first"));
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
        QTRY_VERIFY(panelHidden());
        QTRY_VERIFY(!clientList().contains(QString::number(window)));
        QVERIFY(accessiblyHidden());
        // The keyboard went back to the other application.
        QTRY_COMPARE(activeWindow(), m_other->winId());
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral(" more")}));
        QTRY_COMPARE(m_otherField->text(), QStringLiteral("busy more"));

        openWithTheShortcut();
        QCOMPARE(panel()->winId(), window);
        QCOMPARE(m_keyTimes.size(), 3);
        QVERIFY(!accessiblyHidden());
        const QList<QByteArray> states = CapturePanelX11::windowStates(panel());
        for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(states.contains(state), states.join(' ').constData());
        QVERIFY(!states.contains("_NET_WM_STATE_HIDDEN"));
        QCOMPARE(CapturePanelX11::windowDesktop(panel()), qint64(0xFFFFFFFF));
        // Above the window the user was in.
        QTRY_VERIFY(screenPixel(panel()->cardGeometry().topLeft() + QPoint(20, 20)) != otherColour);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral(" second")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("first second"));
        QCOMPARE(m_otherField->text(), QStringLiteral("busy more"));
    }

    // The panel comes on the screen at the height of what it shows now,
    // also when that changed while it was away: several lines or a file sent
    // (the service answered after the user put the panel away), an error
    // that went with the put-away. Another client of the X server sees the
    // window mapped at that height and never given another one.
    void theShowMapsThePanelAtTheHeightItKeeps_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("several lines sent") << QStringLiteral("sent");
        QTest::newRow("several lines sent after the put-away") << QStringLiteral("sent away");
        QTest::newRow("a file sent after the put-away") << QStringLiteral("file sent away");
        QTest::newRow("an error up when put away") << QStringLiteral("error");
    }

    void theShowMapsThePanelAtTheHeightItKeeps()
    {
        QFETCH(QString, before);
        openWithTheShortcut();
        QuickCaptureModel* model = m_controller->model();
        const int emptyHeight = panel()->height();
        if (before == QLatin1String("file sent away")) {
            model->addAttachment(CaptureAttachment::upload(QStringLiteral("notes.txt"), QByteArray("some notes")));
            QTRY_VERIFY(panel()->view()->chipArea()->isVisible());
        } else if (before == QLatin1String("error")) {
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("one line")}));
            QTRY_COMPARE(model->text(), QStringLiteral("one line"));
            m_uploader->failWith = BWDataError::offline();
            QVERIFY(sendKeys(QStringLiteral("Return")));
            QTRY_VERIFY(model->error().has_value());
        } else {
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("first line")}));
            for (const char* line : {"second line", "third line"}) {
                QVERIFY(sendKeys(QStringLiteral("shift+Return")));
                QVERIFY(xdotool({QStringLiteral("type"), QString::fromLatin1(line)}));
            }
            QTRY_COMPARE(model->text(), QStringLiteral("first line\nsecond line\nthird line"));
        }
        // The panel grew with what it shows.
        QTRY_VERIFY(panel()->height() > emptyHeight);
        QTRY_COMPARE(panel()->cardGeometry().height(), panel()->view()->height());
        const int shownHeight = panel()->height();

        if (before == QLatin1String("sent")) {
            // Return sends; the panel closes itself after "Captured".
            QVERIFY(sendKeys(QStringLiteral("Return")));
            QTRY_VERIFY(panelHidden());
        } else if (before.endsWith(QLatin1String("sent away"))) {
            // Return sends, and the user puts the panel away before the
            // service has answered.
            m_uploader->hold = true;
            QVERIFY(sendKeys(QStringLiteral("Return")));
            QTRY_COMPARE(model->phase(), Phase::saving);
            QVERIFY(sendKeys(QStringLiteral("Escape")));
            QTRY_VERIFY(panelHidden());
            m_uploader->release();
        } else {
            QVERIFY(sendKeys(QStringLiteral("Escape")));
            QTRY_VERIFY(panelHidden());
        }
        QTRY_COMPARE(model->phase(), Phase::editing);
        QCOMPARE(model->isEmpty(), before != QLatin1String("error"));
        QTRY_VERIFY(m_other->isActiveWindow());

        WindowHeightWatch watch(panel()->winId());
        openWithTheShortcut();
        QTRY_COMPARE(panel()->cardGeometry().height(), panel()->view()->height());
        QTRY_VERIFY((watch.catchUp(), watch.heightAtMap().has_value()));
        QTest::qWait(100); // a resize following the map would be on its way by now
        watch.catchUp();
        const int height = panel()->height();
        QVERIFY2(height < shownHeight, qPrintable(QStringLiteral("%1 high, %2 before").arg(height).arg(shownHeight)));
        QStringList after;
        for (int later : watch.heightsAfterMap())
            after << QString::number(later);
        QVERIFY2(watch.heightAtMap() == height && after.isEmpty(),
                 qPrintable(QStringLiteral("mapped %1 high, then given %2; %3 high now, %4 when last shown")
                                .arg(*watch.heightAtMap())
                                .arg(after.isEmpty() ? QStringLiteral("nothing") : after.join(QStringLiteral(", ")))
                                .arg(height)
                                .arg(shownHeight)));
    }

    // Put away, the panel is no window the window manager keeps: nothing
    // lists it (the client list on the root, Alt+Tab), so the user cannot
    // bring it back from there. The shortcut brings it back placed, without
    // the old error, the keyboard in its editor and its keys working.
    void thePutAwayPanelIsInNoWindowList()
    {
        openWithTheShortcut();
        const QString id = QString::number(panel()->winId());
        QVERIFY2(clientList().contains(id), qPrintable(clientList().join(' ')));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("draft")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("draft"));
        m_uploader->failWith = BWDataError::offline();
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QTRY_VERIFY(m_controller->model()->error().has_value());
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
        QTRY_VERIFY(panelHidden());
        QTRY_COMPARE(activeWindow(), m_other->winId());
        QTRY_VERIFY2(!clientList().contains(id), qPrintable(clientList().join(' ')));
        QVERIFY(!clientList(QStringLiteral("_NET_CLIENT_LIST_STACKING")).contains(id));

        // Alt+Tab with the other window alone in the list: the window
        // manager has nothing to switch to. A window shown after it is
        // taken in once the window manager has handled the keys.
        QVERIFY(sendKeys(QStringLiteral("alt+Tab")));
        QWidget later;
        later.setWindowTitle(QStringLiteral("a window opened later"));
        later.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(200, 200, -900, -500));
        later.show();
        QTRY_VERIFY(clientList().contains(QString::number(later.winId())));
        QVERIFY(!CapturePanelX11::isViewable(panel()));
        QVERIFY(!panel()->isVisible());
        QVERIFY(accessiblyHidden());

        activateOther();
        QTRY_COMPARE(activeWindow(), m_other->winId());
        openWithTheShortcut();
        QCOMPARE(m_controller->model()->error(), std::nullopt);
        QVERIFY(!accessiblyHidden());
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral(" more")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("draft more"));
        // Its keys: Ctrl+W puts it away again.
        QVERIFY(sendKeys(QStringLiteral("ctrl+w")));
        QTRY_VERIFY(panelHidden());
        QTRY_VERIFY(!clientList().contains(id));
    }

    // Another window of the application minimized and restored does not
    // bring the put-away panel back with it.
    void restoringAnotherWindowLeavesThePanelPutAway()
    {
        for (int show = 0; show < 2; ++show) {
            openWithTheShortcut();
            QVERIFY(sendKeys(QStringLiteral("ctrl+alt+space")));
            QTRY_VERIFY(panelHidden());
        }
        QVERIFY(xdotool({QStringLiteral("windowminimize"), QString::number(m_other->winId())}));
        QTRY_VERIFY(!CapturePanelX11::isViewable(m_other.get()));
        activateOther();
        QTRY_COMPARE(activeWindow(), m_other->winId());
        QTRY_VERIFY(CapturePanelX11::isViewable(m_other.get()));
        QTest::qWait(200); // the window manager has restored what it restores by now
        QVERIFY(panelHidden());
    }

    void withoutACompositorTheCornersShowTheWindowBehind()
    {
        QVERIFY(!platform::Compositing::isActive());
        openWithTheShortcut();
        QVERIFY(!panel()->isCompositing());
        const QRect card = panel()->cardGeometry();
        QVERIFY(m_other->geometry().contains(card));
        // The very corner is outside the card's rounded shape: the window
        // behind shows there, not black.
        QTRY_COMPARE(screenPixel(card.topLeft()), otherColour);
        QTRY_COMPARE(screenPixel(card.bottomRight()), otherColour);
        // Inside, the card.
        QTRY_VERIFY(screenPixel(card.topLeft() + QPoint(20, 20)) != otherColour);
        QVERIFY(screenPixel(card.topLeft() + QPoint(20, 20)) != QColor(Qt::black));
    }

    void aCompositorBringsTranslucencyAndTheShadowBack()
    {
        {
            FakeCompositor compositor;
            QTRY_VERIFY(platform::Compositing::isActive());
            openWithTheShortcut();
            QVERIFY(panel()->isCompositing());
            QVERIFY(!panel()->shadowMargins().isNull());
            QVERIFY(panel()->mask().isEmpty());
            m_controller->hide();
        }
        QTRY_VERIFY(!platform::Compositing::isActive());
        openWithTheShortcut();
        QVERIFY(!panel()->isCompositing());
    }

    void losingFocus_data()
    {
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("visible");
        QTest::newRow("0.5 s: taken back") << 0.5 << false << true;
        QTest::newRow("1 s: hidden") << 1.0 << false << false;
        QTest::newRow("1 s while recording: stays") << 1.0 << true << true;
    }
    void losingFocus()
    {
        QFETCH(double, after);
        QFETCH(bool, recording);
        QFETCH(bool, visible);
        openWithTheShortcut();
        if (recording) {
            m_controller->model()->toggleRecording();
            QTRY_COMPARE(m_controller->model()->phase(), Phase::recording);
        }
        m_clock->advance(after);
        // The user clicks into the other application.
        activateOther();
        if (!visible) {
            QTRY_VERIFY(panelHidden());
            QTRY_COMPARE(activeWindow(), m_other->winId());
        } else if (!recording) {
            waitForTheKeyboardInTheEditor();
        } else {
            QTRY_COMPARE(activeWindow(), m_other->winId());
            QTest::qWait(100); // the resign check has run by now
            QVERIFY(panelShown());
            QCOMPARE(m_controller->model()->phase(), Phase::recording);
        }
    }

    // The user presses the button in another window to drag a file in: the
    // focus goes there, but the panel waits until the button is let go.
    void aButtonHeldInAnotherWindowKeepsThePanel()
    {
        openWithTheShortcut();
        m_clock->advance(1.0);
        const QPoint inside = m_other->geometry().bottomLeft() + QPoint(60, -60);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTRY_COMPARE(activeWindow(), m_other->winId());
        QTest::qWait(300); // the resign check has run by now
        QVERIFY(panelShown());
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_VERIFY(panelHidden());
    }

    void closingKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc") << "Escape" << true;
        QTest::newRow("Ctrl+W") << "ctrl+w" << true;
        QTest::newRow("Ctrl+Shift+W") << "ctrl+shift+w" << false;
    }
    void closingKeys()
    {
        QFETCH(QString, keys);
        QFETCH(bool, closes);
        openWithTheShortcut();
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("kept")}));
        QTRY_COMPARE(m_controller->model()->text(), QStringLiteral("kept"));
        QVERIFY(sendKeys(keys));
        if (closes) {
            QTRY_VERIFY(panelHidden());
            QCOMPARE(m_controller->model()->text(), QStringLiteral("kept"));
        } else {
            QTest::qWait(100); // the key has been handled by now
            QVERIFY(panelShown());
        }
    }

    // Return with large photos: the body (base64 of every byte, then JSON)
    // is made away from the GUI thread, so the event loop keeps turning
    // between the key and the request; before, the request left inside the
    // key's handling.
    void theWindowKeepsTurningWhileALargeCaptureIsPrepared()
    {
        openWithTheShortcut();
        QuickCaptureModel* model = m_controller->model();
        for (int photo = 0; photo < 4; ++photo) {
            QByteArray bytes(6 * 1024 * 1024, char(0xA0 + photo));
            model->addAttachment(
                CaptureAttachment::upload(QStringLiteral("photo-%1.jpg").arg(photo), std::move(bytes)));
        }
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("photos")}));
        QTRY_COMPARE(model->text(), QStringLiteral("photos"));

        int turns = 0;
        std::optional<int> turnsAtReturn;
        std::optional<int> turnsAtRequest;
        QTimer turning;
        connect(&turning, &QTimer::timeout, this, [&] {
            ++turns;
            if (!turnsAtRequest && !m_uploader->calls.isEmpty())
                turnsAtRequest = turns;
        });
        turning.start(0);
        KeyWatch watch([&] {
            if (!turnsAtReturn)
                turnsAtReturn = turns;
        });
        qApp->installEventFilter(&watch);
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(turnsAtRequest.has_value(), 20000);
        qApp->removeEventFilter(&watch);
        QVERIFY(turnsAtReturn);
        QVERIFY2(*turnsAtRequest > *turnsAtReturn + 1,
                 qPrintable(
                     QStringLiteral("%1 turns at Return, %2 at the request").arg(*turnsAtReturn).arg(*turnsAtRequest)));
        const QJsonArray sent = m_uploader->calls.first().body->value("attachments").toArray();
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent.at(3).toObject().value("size_bytes").toInteger(), 6 * 1024 * 1024);
        QTRY_COMPARE(model->phase(), Phase::saved);
    }

    void returnWhileRecordingStopsAndKeeps_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Return") << "Return";
        QTest::newRow("keypad Enter") << "KP_Enter";
    }
    void returnWhileRecordingStopsAndKeeps()
    {
        QFETCH(QString, key);
        openWithTheShortcut();
        QuickCaptureModel* model = m_controller->model();
        model->toggleRecording();
        QTRY_COMPARE(model->phase(), Phase::recording);
        // Longer than the shortest recording kept (0.5 s).
        QTRY_VERIFY_WITH_TIMEOUT(model->recordingTime() >= 1.0, 5000);
        QVERIFY(sendKeys(key));
        QTRY_COMPARE_WITH_TIMEOUT(m_uploader->calls.size(), 1, 10000);
        const QJsonObject body = *m_uploader->calls.first().body;
        QVERIFY(body.value("attachments").toArray().size() == 1);
        QVERIFY(
            body.value("attachments").toArray().first().toObject().value("mime_type").toString().startsWith("audio/"));
        // The delivery ends before the test does.
        QTRY_COMPARE(model->phase(), Phase::saved);
    }
};

QTEST_MAIN(TestCapturePanelX11)
#include "tst_capture_panel_x11.moc"
