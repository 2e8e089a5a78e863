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
#include "screen/DesktopBench.h"
#include "screen/KWinGrabs.h"
#include "screen/Figures.h"
#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QDBusConnection>
#include <QElapsedTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {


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
    DesktopBenchApplication application(argc, argv);
    const int runs = application.runs();
    GnomeDesktop desktop;
    if (!desktop.isAvailable())
        return failed(QStringLiteral("run it on the Plasma test desktop (scripts/lib/with-plasma.sh)"));
    KWinScreenshot kwin(QDBusConnection::sessionBus());

    const QImage empty = desktop.screenshot();
    // Plasma's panel along the bottom (its clock, the task manager's
    // highlight) changes by itself.
    const QRegion panelStrip(plasmaPanel(empty));
    DesktopApp app;
    if (const QString error = startAndAwaitMainWindow(desktop, app, empty, panelStrip); !error.isEmpty())
        return failed(error);

    PlainWindow window;
    // Wider than the main window: a strip of it stays in reach when the
    // application's window comes in front.
    const QRect plain = showPlainWindow(desktop, window, QSize(1500, 880), 1480);
    if (plain.isEmpty())
        return failed(QStringLiteral("the plain window did not show"));
    const QPoint focusAt(plain.left() + 20, plain.center().y());
    // The panel comes up over the window; what changes elsewhere (the main
    // window, the panel along the bottom) does not count.
    const QRegion outside = QRegion(empty.rect()) - QRegion(plain);

    // The first press after launch: the card's place and colour are found in
    // screenshots of the whole screen.
    const PanelShow first = pressForThePanel(desktop, window, focusAt, outside);
    if (!first.focused)
        return failed(QStringLiteral("the plain window did not take the focus"));
    if (!first.shown)
        return failed(QStringLiteral("the first press: no panel within 20 s"));
    const CardArea card = bandOfTheCard(first.before, first.shot, first.card);
    if (card.area.isEmpty())
        return failed(QStringLiteral("the card in %1 has no colour of its own").arg(rectText(first.card)));
    std::printf("the card: %d,%d %dx%d, colour %s; each grab reads %d,%d %dx%d, %d points\n", first.card.x(),
                first.card.y(), first.card.width(), first.card.height(), qPrintable(card.look.colour.name()),
                card.area.x(), card.area.y(), card.area.width(), card.area.height(), int(card.look.points.size()));
    // Esc puts the panel away; the next run starts from the window again.
    CardGrabs grabs(kwin, desktop, card);
    if (!grabs.putAwayByEsc())
        return failed(QStringLiteral("the first press: the panel stayed after Esc"));

    // What one grab costs, with nothing moving.
    const std::vector<double> fullPng = timeGrabs(10, [&] { return !desktop.screenshot().isNull(); });
    const std::vector<double> fullRaw = timeGrabs(10, [&] { return !kwin.captureWorkspace().isNull(); });
    const std::vector<double> areaRaw = timeGrabs(10, [&] { return grabs.grab(); });
    if (fullPng.empty() || fullRaw.empty() || areaRaw.empty())
        return failed(QStringLiteral("a grab failed: %1 %2").arg(desktop.errorString(), kwin.error()));

    for (int run = 0; run < runs; ++run) {
        if (!focusWindow(desktop, window, focusAt))
            return failed(QStringLiteral("run %1: the plain window did not take the focus").arg(run + 1));
        const auto press = [&] { desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space}); };
        if (const QString error = grabs.timeRun(press, QStringLiteral("press")); !error.isEmpty())
            return failed(QStringLiteral("run %1: ").arg(run + 1) + error);
    }

    std::printf("Ctrl+Alt+Space to the capture panel on KDE Plasma on Wayland, %d runs, load average %s\n", runs,
                qPrintable(loadAverage()));
    std::printf("one grab, ten of each:\n");
    printMedianP90Worst("whole screen, PNG via the driver", fullPng);
    printMedianP90Worst("whole screen, raw from KWin", fullRaw);
    printMedianP90Worst("the card's area, raw from KWin", areaRaw);
    std::printf("first press after launch, by screenshots of the whole screen:\n");
    printPanelBounds({first.notYetShownAt}, {first.shownBy});
    std::printf("later presses, by grabs of the card's area:\n");
    grabs.printRuns();
    if (!grabs.anyRun())
        return failed(QStringLiteral("the panel never showed"));
    std::printf("Esc pressed again after 3 s with the panel still there: %d times\n", grabs.escAgain());
    for (const bool managed : {true, false}) {
        if (const QString error = printBareWindowBounds(kwin, first.card, card.look.colour, managed, runs);
            !error.isEmpty())
            return failed(error);
    }
    return 0;
}
