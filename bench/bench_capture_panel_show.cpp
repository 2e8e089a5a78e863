// Time from CapturePanelController::show to the panel's first painted frame
// after it, for the prewarmed path (the panel is built before the first
// show, as the application does at launch). Prints the median and the worst
// run against one 60 Hz frame. Run it on an X server (xvfb-run -a ...).
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"
#include "Brindlewick/style/fonts/Typefaces.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Notes the first paint of the panel's card after it is armed.
class FirstPaint : public QObject {
public:
    bool armed = false;
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Paint) {
            painted = true;
            armed = false;
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Typefaces::registerBundled();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    CapturePanelController controller({}, std::make_shared<VoiceRecorder>());
    controller.prewarm();
    FirstPaint first;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        first.painted = false;
        first.armed = true;
        QElapsedTimer timer;
        timer.start();
        controller.show();
        // The card is rebuilt on each show (the look may have changed).
        controller.panel()->view()->installEventFilter(&first);
        while (!first.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        times.push_back(timer.nsecsElapsed() / 1e6);
        controller.hide();
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double worst = times.back();
    std::printf("runs %d  median %.2f ms  worst %.2f ms  (one 60 Hz frame: 16.7 ms; median %s)\n", runs, median, worst,
                median <= 16.7 ? "within one frame" : "over one frame");
    return 0;
}
