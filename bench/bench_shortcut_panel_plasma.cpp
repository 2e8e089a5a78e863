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
    if (!app.start())
        return fail(app.errorString());
    QRect mainWindow;
    QRect previous;
    if (!waitUntil(
            [&] {
                previous = std::exchange(mainWindow, changedArea(empty, desktop.screenshot(), panelStrip));
                return mainWindow.width() > 600 && previous == mainWindow;
            },
            120000))
        return fail(QStringLiteral("the main window did not show"));

    PlainWindow window;
    // Wider than the main window: a strip of it stays in reach when the
    // application's window comes in front.
    window.resize(1500, 880);
    window.show();
    QRect plain;
    if (!waitUntil([&] { return (plain = boundsOfColour(desktop.screenshot(), plainColour)).width() >= 1480; }, 20000))
        return fail(QStringLiteral("the plain window did not show"));
    // The panel comes up over the window; what changes elsewhere (the main
    // window, the panel along the bottom) does not count.
    const QRegion outside = QRegion(empty.rect()) - QRegion(plain);

    std::vector<double> lower;
    std::vector<double> upper;
    int missed = 0;
    for (int run = 0; run < runs; ++run) {
        desktop.clickAt(QPoint(plain.left() + 20, plain.center().y()));
        if (!waitUntil([&] { return window.isActive(); }, 10000))
            return fail(QStringLiteral("run %1: the plain window did not take the focus").arg(run + 1));
        const QImage before = desktop.screenshot();

        QElapsedTimer clock;
        clock.start();
        desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space});
        double previousStart = 0;
        bool shown = false;
        QImage shot;
        QRect card;
        while (!shown && clock.elapsed() < 20000) {
            const double start = double(clock.nsecsElapsed()) / 1e6;
            shot = desktop.screenshot();
            shown = (card = changedArea(before, shot, outside)).width() >= 600;
            if (shown) {
                lower.push_back(previousStart);
                upper.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            previousStart = start;
            QCoreApplication::processEvents();
        }
        if (!shown) {
            // Counted, and the next run starts from the window again.
            ++missed;
            continue;
        }
        // Esc puts the panel away (where it was changes again); the next run
        // starts from the window again.
        desktop.pressKeys({XKB_KEY_Escape});
        const QRegion elsewhere = QRegion(shot.rect()) - QRegion(card);
        if (!waitUntil([&] { return changedArea(shot, desktop.screenshot(), elsewhere).isValid(); }, 10000))
            return fail(QStringLiteral("run %1: the panel stayed after Esc").arg(run + 1));
    }

    std::printf("Ctrl+Alt+Space to the capture panel on KDE Plasma on Wayland, %d runs, load average %s\n", runs,
                loadAverage().constData());
    std::printf("no panel within 20 s in %d of them\n", missed);
    if (lower.empty())
        return fail(QStringLiteral("the panel never showed"));
    report("not yet shown at (lower bound)", lower);
    report("shown by (upper bound)", upper);
    return 0;
}
