// Time from Ctrl+Alt+Space sent through the compositor to the capture
// panel's pixels on the screen, on GNOME on Wayland, where the key is the
// desktop's own custom shortcut that runs the program with
// brindlewick://capture/new (a second launch hands the link to the running
// application). The application runs with the fake service as its user runs
// it; a Wayland window of this program holds the focus when the key goes
// down; the panel is put away with Esc between runs.
// The compositor's own frames of the monitor (the driver's screen cast, taken
// here over PipeWire) time the runs: from the moment the driver sent the key
// down (CLOCK_MONOTONIC) to the first frame whose points on the card all show
// the card's colour. The frame's time is the one the compositor stamped on it
// (the buffer's header: when it recorded the frame, after painting it), else
// its arrival here; both are printed. The first press after launch finds the
// card's place and colour in the shell's screenshots and is timed by them,
// as two bounds: the start of the screenshot before the first that shows the
// panel and the end of that first one. After every timed run one screenshot
// checks that the card is there. Prints every run, then median, p90, p99,
// worst and how many runs missed one 60 Hz frame, with the load average;
// then the same for a bare X window of the card's size, which the desktop
// shows without any program of ours (BareWindowTiming.h).
// Run it on the GNOME test desktop (as root, the engine needs
// QTWEBENGINE_DISABLE_SANDBOX=1, as the tests set it):
//   scripts/lib/with-gnome.sh build/bench/bench_shortcut_panel_gnome [RUNS]
#include "platform/DesktopShortcutList.h"
#include "screen/BareWindowTiming.h"
#include "screen/CastRuns.h"
#include "screen/DesktopBench.h"
#include "screen/Figures.h"
#include "screen/ScreenCastWatch.h"
#include "support/DesktopApp.h"
#include "support/GnomeDesktop.h"


#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    DesktopBenchApplication application(argc, argv);
    const int runs = application.runs();
    GnomeDesktop desktop;
    if (!desktop.isAvailable())
        return failed(QStringLiteral("run it on the GNOME test desktop (scripts/lib/with-gnome.sh)"));

    // The shortcut as Settings leaves it once the user recorded it.
    DesktopShortcutList list(QStringLiteral("Brindlewick quick capture"),
                             {DesktopApp::programPath(), QStringLiteral("brindlewick://capture/new")});
    if (!list.setBinding(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space)))
        return failed(QStringLiteral("could not add the shortcut"));

    const QImage empty = desktop.screenshot();
    DesktopApp app;
    if (const QString error = startAndAwaitMainWindow(desktop, app, empty); !error.isEmpty())
        return failed(error);

    PlainWindow window;
    const QRect plain = showPlainWindow(desktop, window, QSize(360, 240), 350);
    if (plain.isEmpty())
        return failed(QStringLiteral("the plain window did not show"));
    const QRegion frame = QRegion(plain.adjusted(-48, -64, 48, 48)) - QRegion(plain);

    // The compositor's frames, from the driver's screen cast.
    const std::optional<quint32> node = desktop.screenCastNode();
    if (!node)
        return failed(QStringLiteral("the driver named no screen cast: ") + desktop.errorString());
    ScreenCastWatch cast(*node);
    if (!cast.waitForFrames(10000))
        return failed(cast.errorString());

    // The first press after launch: the card's place and colour are found in
    // the screenshots, which time it only within their own length.
    const PanelShow first = pressForThePanel(desktop, window, plain.center(), frame);
    if (!first.focused)
        return failed(QStringLiteral("the plain window did not take the focus"));
    if (!first.shown)
        return failed(QStringLiteral("the first press: no panel within 20 s"));
    const CardLook card = lookOfTheCard(first.before, first.shot, first.card);
    if (card.points.size() < 4)
        return failed(QStringLiteral("the card in %1 has no colour of its own").arg(rectText(first.card)));
    CastRuns timed(cast, desktop, card, "key");
    std::printf("the card: %d,%d %dx%d, colour %s, read at %d points in every frame\n", first.card.x(),
                first.card.y(), first.card.width(), first.card.height(), qPrintable(card.colour.name()),
                int(card.points.size()));
    // Esc puts the panel away; the next run starts from the window again.
    bool stayed = !timed.putAwayByEsc();
    for (int run = 0; run < runs && !stayed; ++run) {
        if (!focusWindow(desktop, window, plain.center()))
            return failed(QStringLiteral("the plain window did not take the focus"));
        if (!timed.lookForTheCard())
            return failed(QStringLiteral("run %1: the card shows before the press").arg(run + 1));
        const qint64 sent = desktop.pressKeysTimed({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space});
        if (sent < 0)
            return failed(QStringLiteral("the driver did not press the keys: ") + desktop.errorString());
        if (const QString error = timed.record(sent); !error.isEmpty())
            return failed(QStringLiteral("run %1: ").arg(run + 1) + error);
        // Where the panel stays (Esc went elsewhere), the runs so far count.
        if (!timed.putAwayByEsc()) {
            std::fprintf(stderr, "bench_shortcut_panel_gnome: run %d: the panel stayed after Esc; %d runs counted\n",
                         run + 1, run + 1);
            stayed = true;
        }
    }

    std::printf("Ctrl+Alt+Space to the capture panel on GNOME on Wayland, load average %s\n",
                qPrintable(loadAverage()));
    std::printf("first press after launch, by screenshots:\n");
    printPanelBounds({first.notYetShownAt}, {first.shownBy});
    std::printf("later presses, key sent to the compositor's frame with the card:\n");
    timed.print();
    list.remove();
    if (!printBareWindowFigures(cast, first.card, card.colour, std::max(runs, 10)))
        return failed(QStringLiteral("the bare window did not show"));
    return 0;
}
