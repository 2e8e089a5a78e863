// Time from Ctrl+Alt+Space sent through KWin's fake input to the capture
// panel's pixels in KWin's screenshot, on KDE Plasma on Wayland, where the
// key is the application's global shortcut through the desktop portal (KWin
// tells the running application directly). The application runs with the
// fake service as its user runs it; a Wayland window of this program holds
// the focus when the key goes down; the panel is put away with Esc between
// runs.
// The panel counts as shown in the first screenshot that shows a card of its
// width where there was none. A screenshot takes a while, so each run gives
// two times: the start of the screenshot before the first that shows the
// panel (which did not show it: the panel came after that) and the end of the
// first that shows it (the panel was there by then). Prints median, 90th
// percentile and worst of both, how many runs saw no panel within 20 s, and
// the load average.
// Run it on the Plasma test desktop:
//   BW_PLASMA_DRIVER=build/tests/desktop/bw-plasma-driver QTWEBENGINE_DISABLE_SANDBOX=1
//   scripts/lib/with-plasma.sh build/bench/bench_shortcut_panel_plasma [RUNS]
#include "screen/DesktopBench.h"
#include "screen/Figures.h"
#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QGuiApplication>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int fail(const QString& why)
{
    std::fprintf(stderr, "bench_shortcut_panel_plasma: %s\n", qPrintable(why));
    return 1;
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
    // The panel comes up over the window; what changes elsewhere (the main
    // window, the panel along the bottom) does not count.
    const QRegion outside = QRegion(empty.rect()) - QRegion(plain);

    std::vector<double> lower;
    std::vector<double> upper;
    int missed = 0;
    for (int run = 0; run < runs; ++run) {
        const PanelShow show =
            pressForThePanel(desktop, window, QPoint(plain.left() + 20, plain.center().y()), outside);
        if (!show.focused)
            return fail(QStringLiteral("run %1: the plain window did not take the focus").arg(run + 1));
        if (!show.shown) {
            // Counted, and the next run starts from the window again.
            ++missed;
            continue;
        }
        lower.push_back(show.notYetShownAt);
        upper.push_back(show.shownBy);
        // Esc puts the panel away (where it was changes again); the next run
        // starts from the window again.
        desktop.pressKeys({XKB_KEY_Escape});
        const QRegion elsewhere = QRegion(show.shot.rect()) - QRegion(show.card);
        if (!waitUntil([&] { return changedArea(show.shot, desktop.screenshot(), elsewhere).isValid(); }, 10000))
            return fail(QStringLiteral("run %1: the panel stayed after Esc").arg(run + 1));
    }

    std::printf("Ctrl+Alt+Space to the capture panel on KDE Plasma on Wayland, %d runs, load average %s\n", runs,
                qPrintable(loadAverage()));
    std::printf("no panel within 20 s in %d of them\n", missed);
    if (lower.empty())
        return fail(QStringLiteral("the panel never showed"));
    printPanelBounds(lower, upper);
    return 0;
}
