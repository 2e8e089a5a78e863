// Time from Ctrl+Alt+Space sent through KWin's fake input to the capture
// panel's pixels in KWin's screenshots, on KDE Plasma on Wayland, where the
// key is the application's global shortcut through the desktop portal (KWin
// tells the running application directly). The application runs with the
// fake service as its user runs it; a Wayland window of this program holds
// the focus when the key goes down; the panel is put away with Esc between
// runs (Esc again after 3 s where it stayed, counted).
// A screenshot takes a while, so each run gives two times: the start of the
// last grab that did not show the panel (the panel came after that) and the
// end of the first that showed it (the panel was there by then). The first
// press after launch finds the card in screenshots of the whole screen (a
// change of its width where there was none), which take KWin a repaint and
// read-back of the whole screen and the driver a PNG; it is printed on its
// own. Every later press polls a small area across the card, read raw from
// KWin (ScreenShot2's CaptureArea): KWin repaints and reads back only that,
// so a grab costs about one compositor frame and the bounds lie that close.
// The card counts as there when all its points in the area show its colour.
// Before the runs, ten grabs of each kind are timed. Prints median, 90th
// percentile and worst of both bounds and of their spread, and the load
// average; then the same for a bare X window of the card's size, which the
// desktop shows without any program of ours (BareX11Window.h), taken in by
// KWin and override-redirect.
// Run it on the Plasma test desktop:
//   BW_PLASMA_DRIVER=build/tests/desktop/bw-plasma-driver QTWEBENGINE_DISABLE_SANDBOX=1
//   scripts/lib/with-plasma.sh build/bench/bench_shortcut_panel_plasma [RUNS]
#include "KWinScreenshot.h"
#include "screen/BareX11Window.h"
#include "screen/DesktopBench.h"
#include "screen/Figures.h"
#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

int fail(const QString& why)
{
    std::fprintf(stderr, "bench_shortcut_panel_plasma: %s\n", qPrintable(why));
    return 1;
}

// Points of the card in a band 48 pixels high across it (its middle, else
// near its top or its bottom, wherever the card's own colour shows at four
// points or more), and the area around them that each later grab reads.
struct CardArea {
    CardLook look;
    QRect area;
};

CardArea smallAreaOfTheCard(const PanelShow& first)
{
    const QRect card = first.card;
    for (const int top : {card.center().y() - 24, card.top() + 8, card.bottom() - 56}) {
        CardArea found;
        found.look = lookOfTheCard(first.before, first.shot, card, QRect(card.left(), top, card.width(), 48));
        if (found.look.points.size() < 4)
            continue;
        for (const QPoint& point : std::as_const(found.look.points))
            found.area |= QRect(point, QSize(1, 1));
        found.area.adjust(-4, -4, 4, 4);
        return found;
    }
    return {};
}

// A bare X window at `geometry` in `colour` (BareX11Window), taken in by KWin
// (`managed`) or override-redirect, mapped `runs` times and timed as the
// panel is: KWin's grabs of a band across it polled from the map request.
// Prints its bounds; an empty string, otherwise why it could not.
QString printBareWindowBounds(KWinScreenshot& kwin, QRect geometry, QColor colour, bool managed, int runs)
{
    BareX11Window window(geometry, colour, managed);
    const QRect placed = window.place();
    if (placed.isEmpty())
        return window.errorString();
    // Points along a band across its middle where the screen beneath does
    // not show the colour, once what stood there before is gone.
    const QRect area(placed.left(), placed.center().y() - 4, placed.width(), 8);
    const auto isColour = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green())
            + std::abs(qBlue(pixel) - colour.blue())
            <= 24;
    };
    CardLook look;
    look.colour = colour;
    const auto readBeneath = [&] {
        const QImage beneath = kwin.captureArea(area).convertToFormat(QImage::Format_RGB32);
        look.points.clear();
        for (int x = 8; x < area.width() - 8 && !beneath.isNull(); x += 16) {
            if (!isColour(beneath.pixel(x, 4)))
                look.points.append(area.topLeft() + QPoint(x, 4));
        }
        return look.points.size() >= 4;
    };
    if (!waitUntil(readBeneath, 5000))
        return QStringLiteral("the screen beneath the bare window shows its colour %1").arg(kwin.error());
    // Whether a grab shows the window at every point, or at none.
    bool shows = false;
    bool gone = false;
    const auto grab = [&] {
        const QImage shot = kwin.captureArea(area).convertToFormat(QImage::Format_RGB32);
        shows = showsTheCard(shot, look, area.topLeft());
        gone = !shot.isNull() && std::none_of(look.points.cbegin(), look.points.cend(), [&](QPoint point) {
            return isColour(shot.pixel(point - area.topLeft()));
        });
        return !shot.isNull();
    };
    std::vector<double> lower;
    std::vector<double> upper;
    for (int run = 0; run < runs; ++run) {
        const PressBounds bounds = pollAfter([&] { window.map(); }, [&] { return grab() && shows; });
        if (!bounds.shown)
            return QStringLiteral("the bare window did not show within 20 s");
        lower.push_back(bounds.notYetShownAt);
        upper.push_back(bounds.shownBy);
        window.unmap();
        if (!waitUntil([&] { return grab() && gone; }, 5000))
            return QStringLiteral("the bare window stayed after its unmap");
    }
    std::printf("a bare X window of %dx%d, %s, from its map request:\n", geometry.width(), geometry.height(),
                managed ? "taken in by KWin" : "override-redirect");
    printPanelBounds(lower, upper);
    return {};
}

// Milliseconds that each of `count` calls of `grab` took.
std::vector<double> timeGrabs(int count, const std::function<bool()>& grab)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!grab())
            return {};
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    GnomeDesktop desktop;
    if (!desktop.isAvailable())
        return fail(QStringLiteral("run it on the Plasma test desktop (scripts/lib/with-plasma.sh)"));
    KWinScreenshot kwin(QDBusConnection::sessionBus());

    const QImage empty = desktop.screenshot();
    // Plasma's panel along the bottom (its clock, the task manager's
    // highlight) changes by itself.
    const QRegion panelStrip(QRect(0, empty.height() - 44, empty.width(), 44));
    DesktopApp app;
    if (const QString error = startAndAwaitMainWindow(desktop, app, empty, panelStrip); !error.isEmpty())
        return fail(error);

    PlainWindow window;
    // Wider than the main window: a strip of it stays in reach when the
    // application's window comes in front.
    const QRect plain = showPlainWindow(desktop, window, QSize(1500, 880), 1480);
    if (plain.isEmpty())
        return fail(QStringLiteral("the plain window did not show"));
    const QPoint focusAt(plain.left() + 20, plain.center().y());
    // The panel comes up over the window; what changes elsewhere (the main
    // window, the panel along the bottom) does not count.
    const QRegion outside = QRegion(empty.rect()) - QRegion(plain);

    // The first press after launch: the card's place and colour are found in
    // screenshots of the whole screen.
    const PanelShow first = pressForThePanel(desktop, window, focusAt, outside);
    if (!first.focused)
        return fail(QStringLiteral("the plain window did not take the focus"));
    if (!first.shown)
        return fail(QStringLiteral("the first press: no panel within 20 s"));
    const CardArea card = smallAreaOfTheCard(first);
    if (card.area.isEmpty())
        return fail(QStringLiteral("the card in %1 has no colour of its own").arg(rectText(first.card)));
    std::printf("the card: %d,%d %dx%d, colour %s; each grab reads %d,%d %dx%d, %d points\n", first.card.x(),
                first.card.y(), first.card.width(), first.card.height(), qPrintable(card.look.colour.name()),
                card.area.x(), card.area.y(), card.area.width(), card.area.height(), int(card.look.points.size()));
    bool showsCard = false;
    const auto grabArea = [&] {
        const QImage shot = kwin.captureArea(card.area);
        showsCard = showsTheCard(shot, card.look, card.area.topLeft());
        return !shot.isNull();
    };
    // Esc puts the panel away; the next run starts from the window again.
    // An Esc sent within a frame or two of the card's showing does not
    // always close it: Esc again after 3 s, counted.
    int escAgain = 0;
    const auto putAway = [&] {
        for (int press = 0; press < 3; ++press) {
            escAgain += press > 0 ? 1 : 0;
            desktop.pressKeys({XKB_KEY_Escape});
            if (waitUntil([&] { return grabArea() && !showsCard; }, 3000))
                return true;
        }
        return false;
    };
    if (!putAway())
        return fail(QStringLiteral("the first press: the panel stayed after Esc"));

    // What one grab costs, with nothing moving.
    const std::vector<double> fullPng = timeGrabs(10, [&] { return !desktop.screenshot().isNull(); });
    const std::vector<double> fullRaw = timeGrabs(10, [&] { return !kwin.captureWorkspace().isNull(); });
    const std::vector<double> areaRaw = timeGrabs(10, grabArea);
    if (fullPng.empty() || fullRaw.empty() || areaRaw.empty())
        return fail(QStringLiteral("a grab failed: %1 %2").arg(desktop.errorString(), kwin.error()));

    std::vector<double> lower;
    std::vector<double> upper;
    int missed = 0;
    for (int run = 0; run < runs; ++run) {
        if (!focusWindow(desktop, window, focusAt))
            return fail(QStringLiteral("run %1: the plain window did not take the focus").arg(run + 1));
        if (!grabArea())
            return fail(QStringLiteral("run %1: %2").arg(run + 1).arg(kwin.error()));
        if (showsCard)
            return fail(QStringLiteral("run %1: the card shows before the press").arg(run + 1));
        const PressBounds show = pressAndPoll(desktop, [&] { return grabArea() && showsCard; });
        if (!show.shown) {
            // Counted, and the next run starts from the window again.
            ++missed;
            continue;
        }
        lower.push_back(show.notYetShownAt);
        upper.push_back(show.shownBy);
        if (!putAway())
            return fail(QStringLiteral("run %1: the panel stayed after Esc").arg(run + 1));
    }

    std::printf("Ctrl+Alt+Space to the capture panel on KDE Plasma on Wayland, %d runs, load average %s\n", runs,
                qPrintable(loadAverage()));
    std::printf("one grab, ten of each:\n");
    printMedianP90Worst("whole screen, PNG via the driver", fullPng);
    printMedianP90Worst("whole screen, raw from KWin", fullRaw);
    printMedianP90Worst("the card's area, raw from KWin", areaRaw);
    std::printf("first press after launch, by screenshots of the whole screen:\n");
    printPanelBounds({first.notYetShownAt}, {first.shownBy});
    std::printf("later presses, by grabs of the card's area; no panel within 20 s in %d of them:\n", missed);
    if (lower.empty())
        return fail(QStringLiteral("the panel never showed"));
    printPanelBounds(lower, upper);
    std::printf("Esc pressed again after 3 s with the panel still there: %d times\n", escAgain);
    for (const bool managed : {true, false}) {
        if (const QString error = printBareWindowBounds(kwin, first.card, card.look.colour, managed, runs);
            !error.isEmpty())
            return fail(error);
    }
    return 0;
}
