// Time from Ctrl+Alt+Space sent through the compositor to the capture
// panel's pixels on the screen, on GNOME on Wayland, where the key is the
// desktop's own custom shortcut that runs the program with
// brindlewick://capture/new (a second launch hands the link to the running
// application). The application runs with the fake service as its user runs
// it; a Wayland window of this program holds the focus when the key goes
// down; the panel is put away with Esc between runs.
// The panel counts as shown in the first screenshot of the shell that shows a
// card of its width where there was none. A screenshot takes a while, so each
// run gives two times: the start of the screenshot before the first that shows
// the panel (which did not show it: the panel came after that) and the end of
// the first that shows it (the panel was there by then). Prints median, 90th
// percentile and worst of both, and the load average.
// Run it on the GNOME test desktop (as root, the engine needs
// QTWEBENGINE_DISABLE_SANDBOX=1, as the tests set it):
//   scripts/lib/with-gnome.sh build/bench/bench_shortcut_panel_gnome [RUNS]
#include "platform/DesktopShortcutList.h"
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
    std::fprintf(stderr, "bench_shortcut_panel_gnome: %s\n", qPrintable(why));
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
        return fail(QStringLiteral("run it on the GNOME test desktop (scripts/lib/with-gnome.sh)"));

    // The shortcut as Settings leaves it once the user recorded it.
    DesktopShortcutList list(QStringLiteral("Brindlewick quick capture"),
                             {DesktopApp::programPath(), QStringLiteral("brindlewick://capture/new")});
    if (!list.setBinding(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space)))
        return fail(QStringLiteral("could not add the shortcut"));

    const QImage empty = desktop.screenshot();
    DesktopApp app;
    if (const QString error = startAndAwaitMainWindow(desktop, app, empty); !error.isEmpty())
        return fail(error);

    PlainWindow window;
    const QRect plain = showPlainWindow(desktop, window, QSize(360, 240), 350);
    if (plain.isEmpty())
        return fail(QStringLiteral("the plain window did not show"));
    const QRegion frame = QRegion(plain.adjusted(-48, -64, 48, 48)) - QRegion(plain);

    std::vector<double> lower;
    std::vector<double> upper;
    for (int run = 0; run < runs; ++run) {
        const PanelShow show = pressForThePanel(desktop, window, plain.center(), frame);
        if (!show.focused)
            return fail(QStringLiteral("the plain window did not take the focus"));
        if (!show.shown)
            return fail(QStringLiteral("run %1: no panel within 20 s").arg(run + 1));
        lower.push_back(show.notYetShownAt);
        upper.push_back(show.shownBy);
        // Esc puts the panel away; the next run starts from the window again.
        // Where the panel stays (Esc went elsewhere), the runs so far count.
        desktop.pressKeys({XKB_KEY_Escape});
        if (!waitUntil([&] { return changedArea(show.before, desktop.screenshot(), frame).width() < 600; }, 10000)) {
            std::fprintf(stderr, "bench_shortcut_panel_gnome: run %d: the panel stayed after Esc; %d runs counted\n",
                         run + 1, run + 1);
            break;
        }
    }

    std::printf("Ctrl+Alt+Space to the capture panel on GNOME on Wayland, %d runs, load average %s\n",
                int(lower.size()), qPrintable(loadAverage()));
    printPanelBounds(lower, upper);
    list.remove();
    return 0;
}
