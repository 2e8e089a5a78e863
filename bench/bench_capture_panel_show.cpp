// Time from CapturePanelController::show to the panel's first frame on the
// screen (its window exposed, with the card painted or flushed), for a
// panel built before the first show, as the application does at launch.
// Two ways back after a hide, run one after the other:
//   kept:      the panel was put away (iconified) and is restored;
//   withdrawn: the window was withdrawn and is mapped anew, which the
//              window manager takes in as a new window.
// Prints the median and the worst run of each against one 60 Hz frame,
// how many shows left the panel active within 250 ms, and the load average.
// Run it under a window manager: scripts/lib/with-x11.sh
// build/bench/bench_capture_panel_show [RUNS]
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"
#include "Brindlewick/style/fonts/Typefaces.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool waitFor(const std::function<bool()>& condition, qint64 milliseconds = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

void run(CapturePanelController& controller, bool withdraw, int runs)
{
    CapturePanel* panel = controller.panel();
    std::vector<double> times;
    int active = 0;
    for (int i = 0; i < runs; ++i) {
        // Withdrawn first, the panel is not put away by the hide after.
        if (withdraw)
            panel->hide();
        controller.hide();
        waitFor([&] { return !panel->windowHandle()->isExposed(); });
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        controller.show();
        // The expose is handled with the card painted (or, restored, its
        // kept image flushed) before processEvents returns.
        waitFor([&] { return panel->windowHandle()->isExposed(); });
        times.push_back(timer.nsecsElapsed() / 1e6);
        // No key press stands behind these shows (the shortcut's time lets
        // a newly mapped panel take the focus): a short look only.
        if (waitFor([&] { return panel->isActiveWindow(); }, 250))
            ++active;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-9s runs %d  median %6.2f ms  worst %7.2f ms  active after %d of %d  (median %s one 60 Hz frame)\n",
                withdraw ? "withdrawn" : "kept", runs, median, times.back(), active, runs,
                median <= 16.7 ? "within" : "over");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Typefaces::registerBundled();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    CapturePanelController controller({}, std::make_shared<VoiceRecorder>());
    controller.prewarm();
    controller.show();
    waitFor([&] { return controller.panel()->windowHandle()->isExposed(); });
    std::printf("load average before: %s\n", loadAverage().constData());
    run(controller, false, runs);
    run(controller, true, runs);
    std::printf("load average after:  %s\n", loadAverage().constData());
    return 0;
}
