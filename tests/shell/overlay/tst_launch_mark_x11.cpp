#include "Brindlewick/shell/overlay/LaunchMarkView.h"
#include "Brindlewick/shell/overlay/LaunchOverlayController.h"
#include "Brindlewick/shell/overlay/LaunchOverlayModel.h"
#include "Brindlewick/shell/overlay/LaunchOverlayView.h"
#include "Brindlewick/shell/overlay/OverlayMotion.h"
#include "OverlayFakes.h"

#include <QGridLayout>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QColor overlayBackground(0xF5F1E8); // the light theme's
const QColor darkBackground(0x15171C); // the dark theme's
const QColor underneath(0x2050A0); // what the overlay covers

// The X server the test runs on, as DISPLAY named it first: a test changes
// DISPLAY for the code under test.
const char* testDisplay()
{
    static const QByteArray display = qgetenv("DISPLAY");
    return display.constData();
}

// What the X server shows in a rectangle of the root, read through a
// connection of its own: it answers while the test's GUI thread is held up.
class ScreenReader {
public:
    ScreenReader()
        : m_connection(xcb_connect(testDisplay(), nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~ScreenReader() { xcb_disconnect(m_connection); }

    bool isOpen() const { return m_root != 0; }

    // Where a window's top left is on the root, in the server's pixels.
    QPoint originOf(xcb_window_t window) const
    {
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
            xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                                            nullptr),
            &std::free);
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
    }

    QImage read(const QRect& area) const
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()),
                                              int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0U),
                                nullptr),
            &std::free);
        if (!reply || xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4)
            return {};
        // Blue, green, red, unused: Format_RGB32 on this host.
        return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), QImage::Format_RGB32)
            .copy()
            .convertToFormat(QImage::Format_RGB32);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

// Reads an area every 2 ms on a thread of its own until stopped; counts how
// often the picture changed.
class ChangeCounter {
public:
    explicit ChangeCounter(QRect area)
    {
        m_thread = std::thread([this, area] {
            ScreenReader reader;
            QImage last = reader.read(area);
            while (!m_stop) {
                const QImage now = reader.read(area);
                if (!now.isNull() && now != last) {
                    ++m_changes;
                    last = now;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    int stop()
    {
        m_stop = true;
        m_thread.join();
        return m_changes;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_changes{0};
};

// Counts how often an area of the screen changes, from a process of its
// own: while this process forks, its own threads stand still too. Started
// before this process is large, which makes its own start slow.
class ChangeCounterProcess {
public:
    ChangeCounterProcess() { m_process.start(QStringLiteral(BW_SCREEN_CHANGES), {}); }
    // Counts from now on; false when the counter cannot.
    bool start(QRect area)
    {
        m_process.write(QStringLiteral("%1 %2 %3 %4\n")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height())
                            .toLatin1());
        return m_process.waitForReadyRead(5000) && m_process.readLine().trimmed() == "ready";
    }
    // The changes counted; -1 when the counter failed.
    int stop()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000) || m_process.exitCode() != 0)
            return -1;
        bool ok = false;
        const int changes = m_process.readAll().trimmed().toInt(&ok);
        return ok ? changes : -1;
    }

private:
    QProcess m_process;
};

// Counts the new pictures in a rectangle of a window (in the server's
// pixels) from the moment the window becomes viewable on, read from the
// root every 2 ms on a thread of its own, until stopped.
class FirstAppearanceWatch {
public:
    FirstAppearanceWatch(xcb_window_t window, QRect area)
    {
        m_thread = std::thread([this, window, area] {
            xcb_connection_t* c = xcb_connect(testDisplay(), nullptr);
            while (!m_stop && !isViewable(c, window))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ScreenReader reader;
            const QRect onRoot = area.translated(reader.originOf(window));
            QImage last;
            while (!m_stop) {
                const QImage now = reader.read(onRoot);
                if (!now.isNull() && now != last) {
                    m_changes += !last.isNull();
                    last = now;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            xcb_disconnect(c);
        });
    }
    // How often the picture changed; -1 when the window never became
    // viewable.
    int stop()
    {
        m_stop = true;
        m_thread.join();
        return m_sawViewable ? int(m_changes) : -1;
    }

private:
    bool isViewable(xcb_connection_t* c, xcb_window_t window)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
        m_sawViewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        return m_sawViewable;
    }

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sawViewable{false};
    std::atomic<int> m_changes{0};
};

// A mark's rectangle on the root, in the server's pixels.
QRect onScreen(QWidget& window, LaunchMarkView* mark)
{
    const qreal ratio = mark->devicePixelRatioF();
    // From the window's own origin: logical global positions are rounded at
    // fractional device pixels.
    const QPoint at = mark->mapTo(&window, QPoint(0, 0));
    return QRect(ScreenReader().originOf(xcb_window_t(window.winId()))
                     + QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)),
                 QSize(qRound(mark->QWidget::width() * ratio), qRound(mark->height() * ratio)));
}

// A window with the overlay over a blue widget, launching.
struct Shown {
    // `afterDrawn` runs from the event loop after the overlay's first frame,
    // as the application starts the engine; `afterShow` right after the
    // window's show(), before the event loop has turned once.
    explicit Shown(bool reduceMotion, bool isDark = false, std::function<void(Shown&)> afterDrawn = {},
                   std::function<void(Shown&)> afterShow = {})
        : model(isDark, isDark ? darkBackground : overlayBackground)
    {
        window.resize(480, 360);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, underneath);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto* layout = new QGridLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new LaunchOverlayView(&model, [reduceMotion] { return reduceMotion; });
        layout->addWidget(view, 0, 0);
        model.onAnimationFinished = [this](int) { finished = true; };
        model.nextLaunch();
        model.setPhase(LaunchOverlayModel::Phase::launching);
        QSignalSpy drawn(view, &LaunchOverlayView::drawn);
        if (afterDrawn) {
            QObject::connect(view, &LaunchOverlayView::drawn, view, [this, afterDrawn] {
                QMetaObject::invokeMethod(
                    view, [this, afterDrawn] { afterDrawn(*this); }, Qt::QueuedConnection);
            });
        }
        window.show();
        if (afterShow)
            afterShow(*this);
        shownAndDrawn = QTest::qWaitForWindowExposed(&window) && (drawn.size() > 0 || drawn.wait(5000));
    }

    // The mark's rectangle on the root, in the server's pixels.
    QRect markOnScreen() { return onScreen(window, view->markView()); }

    // The mark's rectangle in the window, in the server's pixels.
    QRect markInWindow() const
    {
        LaunchMarkView* mark = view->markView();
        const qreal ratio = mark->devicePixelRatioF();
        const QPoint at = mark->mapTo(&window, QPoint(0, 0));
        return QRect(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)),
                     QSize(qRound(mark->QWidget::width() * ratio), qRound(mark->height() * ratio)));
    }

    // The mark as the overlay draws it on the GUI thread, backdrop included.
    QImage drawnByTheView() const
    {
        LaunchMarkView* mark = view->markView();
        return view->grab(QRect(mark->pos(), mark->size())).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QWidget window;
    LaunchOverlayModel model;
    LaunchOverlayView* view = nullptr;
    bool finished = false;
    bool shownAndDrawn = false;
};

int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// Memory of this process, written to: the larger the process, the longer
// each fork of it holds its memory still.
class WrittenMemory {
public:
    explicit WrittenMemory(size_t megabytes)
        : m_bytes(megabytes << 20)
        , m_memory(::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))
    {
        if (m_memory == MAP_FAILED)
            return;
        ::madvise(m_memory, m_bytes, MADV_NOHUGEPAGE);
        for (size_t at = 0; at < m_bytes; at += 4096)
            static_cast<char*>(m_memory)[at] = 1;
    }
    ~WrittenMemory()
    {
        if (m_memory != MAP_FAILED)
            ::munmap(m_memory, m_bytes);
    }
    bool isWritten() const { return m_memory != MAP_FAILED; }

private:
    size_t m_bytes;
    void* m_memory;
};

// Forks this process over and over for `length`, each child ending at once,
// as the web engine's start forks its helper processes from the
// application's.
int forkRepeatedly(std::chrono::milliseconds length)
{
    std::vector<pid_t> children;
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        if (child > 0)
            children.push_back(child);
    }
    for (const pid_t child : children)
        ::waitpid(child, nullptr, 0);
    return int(children.size());
}

} // namespace

// The launch mark as the X server shows it while the GUI thread is held up,
// as the web engine's start holds it: the mark must go on moving.
class TestLaunchMarkX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(ScreenReader().isOpen()); }

    void theMarkMovesWhileTheGuiThreadIsHeldUp()
    {
        int changes = -1;
        Shown shown(false, false, [&](Shown& self) {
            ChangeCounter counter(self.markOnScreen());
            // 0.5 s of the 0.63 s animation with no event loop at all.
            QThread::msleep(500);
            changes = counter.stop();
        });
        QVERIFY(shown.shownAndDrawn);
        QTRY_VERIFY(changes >= 0);
        QVERIFY2(changes >= 3, qPrintable(QStringLiteral("the mark changed %1 times on screen").arg(changes)));
    }

    // The engine's start forks its helpers from the application's process,
    // whose memory stands still meanwhile: started as the application
    // starts it, once the overlay has been drawn, the mark goes on moving.
    void theMarkMovesWhileTheEngineStartsForking()
    {
        ChangeCounterProcess counter;
        const WrittenMemory memory(1024);
        QVERIFY(memory.isWritten());
        LaunchOverlayController::Parts parts;
        parts.webView = std::make_unique<FakeWebView>(std::make_shared<FakeWebView::Record>());
        parts.scheduler = std::make_shared<FakeOverlayScheduler>();
        parts.monitor = std::make_unique<FakeNetworkMonitor>();
        LaunchOverlayController overlay(std::move(parts));
        QWidget window;
        window.resize(480, 360);
        auto* layout = new QGridLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(overlay.hostingView(), 0, 0);
        overlay.startLaunchIfIdle();
        using Clock = std::chrono::steady_clock;
        int changes = -2;
        int forks = 0;
        bool paintedAhead = false;
        Clock::time_point forking;
        Clock::time_point forked;
        overlay.afterDrawn([&] {
            paintedAhead = overlay.overlayView()->markView()->isPaintedAhead();
            if (counter.start(onScreen(window, overlay.overlayView()->markView()))) {
                forking = Clock::now();
                forks = forkRepeatedly(std::chrono::milliseconds(500));
                forked = Clock::now();
            }
            changes = counter.stop();
        });
        // The mark's line starts as the window shows.
        const Clock::time_point shown = Clock::now();
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(changes != -2, 10000);
        QVERIFY2(paintedAhead, "the forks began before the mark's frames were painted");
        QVERIFY2(changes != -1, "the screen could not be read");
        // The frames due while the process forked: at least half of them
        // must have been seen.
        const auto moving = std::min(forked, shown + OverlayMotion::line + OverlayMotion::dot) - std::max(forking, shown);
        const auto frame = std::chrono::duration<double, std::milli>(1000.0 / window.screen()->refreshRate());
        const int due = int(std::max(0.0, moving / frame));
        if (due < 8)
            QSKIP(qPrintable(QStringLiteral("the mark had nearly finished when the forks began (%1 frames due)").arg(due)));
        QVERIFY2(changes >= due / 2, qPrintable(QStringLiteral("the mark changed %1 times on screen in %2 forks, "
                                                               "while %3 frames were due")
                                                    .arg(changes)
                                                    .arg(forks)
                                                    .arg(due)));
    }

    // Held up from the window's show() on, the GUI thread paints nothing at
    // all; the mark moves from the window's first appearance all the same,
    // and the window around it shows the backdrop, not what was under it.
    void theMarkMovesFromTheWindowsFirstAppearanceWhileTheGuiThreadIsHeldUp()
    {
        int changes = -2;
        QImage held;
        QRect mark;
        Shown shown(false, false, {}, [&](Shown& self) {
            mark = self.markInWindow();
            const auto window = xcb_window_t(self.window.winId());
            FirstAppearanceWatch watch(window, mark);
            QThread::msleep(500);
            changes = watch.stop();
            // Not the GUI thread's paint: it has not run yet.
            const ScreenReader screen;
            held = screen.read(QRect(screen.originOf(window), self.window.size() * self.window.devicePixelRatioF()));
        });
        QVERIFY(shown.shownAndDrawn);
        QVERIFY2(changes != -1, "the window did not appear while the GUI thread was held up");
        QVERIFY2(changes >= 3, qPrintable(QStringLiteral("the mark changed %1 times on screen").arg(changes)));
        QVERIFY(!held.isNull());
        for (const QPoint& at : {QPoint(2, 2), QPoint(held.width() - 3, held.height() - 3), mark.topLeft() + QPoint(1, 1),
                                 QPoint(mark.left() - 2, mark.center().y())})
            QCOMPARE(held.pixelColor(at), overlayBackground);
    }

    // The window shows the backdrop from its first appearance even when the
    // mark's thread is late: it cannot reach the server at all here (the
    // display it connects to is none), so its own requests never come.
    void theWindowShowsTheBackdropFromItsFirstAppearanceWhateverTheMarksThreadDoes()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", "unreachable:0");
        bool appeared = false;
        QImage held;
        Shown shown(false, false, {}, [&](Shown& self) {
            const auto window = xcb_window_t(self.window.winId());
            FirstAppearanceWatch watch(window, QRect(0, 0, 1, 1));
            QThread::msleep(500);
            appeared = watch.stop() != -1;
            const ScreenReader screen;
            held = screen.read(QRect(screen.originOf(window), self.window.size() * self.window.devicePixelRatioF()));
        });
        qputenv("DISPLAY", display);
        QVERIFY(shown.shownAndDrawn);
        QVERIFY2(appeared, "the window did not appear while the GUI thread was held up");
        QVERIFY(!held.isNull());
        for (const QPoint& at : {QPoint(2, 2), QPoint(held.width() - 3, held.height() - 3), held.rect().center()})
            QCOMPARE(held.pixelColor(at), overlayBackground);
    }

    void theMarkOnScreenLooksAsTheViewDrawsIt_data()
    {
        QTest::addColumn<bool>("isDark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theMarkOnScreenLooksAsTheViewDrawsIt()
    {
        QFETCH(bool, isDark);
        Shown shown(false, isDark);
        QVERIFY(shown.shownAndDrawn);
        QTRY_VERIFY(shown.finished);
        QTest::qWait(100); // the last frame painted and put
        QVERIFY(shown.view->markView()->hasOffThreadSurface());
        const QRect area = shown.markOnScreen();
        const QImage onScreen = ScreenReader().read(area);
        const QImage drawn = shown.drawnByTheView();
        QVERIFY(!onScreen.isNull());
        // The backdrop and the finished mark: ink, accent and the
        // anti-aliased edges between them.
        QVERIFY2(largestDifference(onScreen, drawn) <= 8,
                 qPrintable(QStringLiteral("off by %1").arg(largestDifference(onScreen, drawn))));
        QCOMPARE(onScreen.pixelColor(0, 0), isDark ? darkBackground : overlayBackground);
    }

    void withReducedMotionTheFinishedMarkStandsStill()
    {
        Shown shown(true);
        QVERIFY(shown.shownAndDrawn);
        QVERIFY(shown.finished);
        QVERIFY(!shown.view->markView()->hasOffThreadSurface());
        ChangeCounter counter(shown.markOnScreen());
        QThread::msleep(150);
        QCOMPARE(counter.stop(), 0);
        const QImage drawn = shown.drawnByTheView();
        QVERIFY(largestDifference(ScreenReader().read(shown.markOnScreen()), drawn) <= 8);
    }

    void theMarksWindowGoesWhenTheOverlayFades()
    {
        Shown shown(false);
        QVERIFY(shown.shownAndDrawn);
        QTRY_VERIFY(shown.finished);
        const QRect area = shown.markOnScreen();
        bool faded = false;
        shown.view->fadeTo(0, [&] {
            faded = true;
            shown.view->hide();
        });
        QVERIFY(!shown.view->markView()->hasOffThreadSurface());
        QTRY_VERIFY(faded);
        // Nothing of the mark is left over what it covered.
        QTRY_COMPARE(ScreenReader().read(area).pixelColor(area.width() / 2, area.height() / 2), underneath);
        const QImage left = ScreenReader().read(area);
        QImage blue(left.size(), QImage::Format_RGB32);
        blue.fill(underneath);
        QCOMPARE(largestDifference(left, blue), 0);
    }
};

QTEST_MAIN(TestLaunchMarkX11)
#include "tst_launch_mark_x11.moc"
