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
#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QColor plainColour(0x6A, 0x2C, 0x91);

class PlainWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), plainColour); }
};

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

void report(const char* what, const std::vector<double>& times)
{
    std::printf("%-34s median %7.1f ms   p90 %7.1f ms   worst %7.1f ms\n", what, percentile(times, 0.5),
                percentile(times, 0.9), *std::max_element(times.begin(), times.end()));
}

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
    if (!app.start())
        return fail(app.errorString());
    QRect mainWindow;
    QRect previous;
    if (!waitUntil(
            [&] {
                previous = std::exchange(mainWindow, changedArea(empty, desktop.screenshot()));
                return mainWindow.width() > 600 && previous == mainWindow;
            },
            120000))
        return fail(QStringLiteral("the main window did not show; the application printed:\n") + app.output());

    PlainWindow window;
    window.resize(360, 240);
    window.show();
    QRect plain;
    if (!waitUntil([&] { return (plain = boundsOfColour(desktop.screenshot(), plainColour)).width() >= 350; }, 20000))
        return fail(QStringLiteral("the plain window did not show"));
    const QRegion frame = QRegion(plain.adjusted(-48, -64, 48, 48)) - QRegion(plain);

    std::vector<double> lower;
    std::vector<double> upper;
    for (int run = 0; run < runs; ++run) {
        desktop.clickAt(plain.center());
        if (!waitUntil([&] { return window.isActive(); }, 10000))
            return fail(QStringLiteral("the plain window did not take the focus"));
        const QImage before = desktop.screenshot();

        QElapsedTimer clock;
        clock.start();
        desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space});
        double previousStart = 0;
        bool shown = false;
        while (!shown && clock.elapsed() < 20000) {
            const double start = double(clock.nsecsElapsed()) / 1e6;
            shown = changedArea(before, desktop.screenshot(), frame).width() >= 600;
            if (shown) {
                lower.push_back(previousStart);
                upper.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            previousStart = start;
            QCoreApplication::processEvents();
        }
        if (!shown)
            return fail(QStringLiteral("run %1: no panel within 20 s").arg(run + 1));
        // Esc puts the panel away; the next run starts from the window again.
        // Where the panel stays (Esc went elsewhere), the runs so far count.
        desktop.pressKeys({XKB_KEY_Escape});
        if (!waitUntil([&] { return changedArea(before, desktop.screenshot(), frame).width() < 600; }, 10000)) {
            std::fprintf(stderr, "bench_shortcut_panel_gnome: run %d: the panel stayed after Esc; %d runs counted\n",
                         run + 1, run + 1);
            break;
        }
    }

    std::printf("Ctrl+Alt+Space to the capture panel on GNOME on Wayland, %d runs, load average %s\n", int(lower.size()),
                loadAverage().constData());
    report("not yet shown at (lower bound)", lower);
    report("shown by (upper bound)", upper);
    list.remove();
    return 0;
}
