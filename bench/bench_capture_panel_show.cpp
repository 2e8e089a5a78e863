// From the user's Ctrl+Alt+Space to the capture panel's pixels on the
// screen, as the X server shows them: the key is pressed through XTEST, the
// application's own global shortcut takes it and toggles the panel, and a
// second connection reads the card's colour back from the root window.
// Another application's window (a process of its own) holds the focus when
// the key goes down, as it does for the user, and the window manager has
// taken in a window before, as in any session.
// The panel is built and prepared ahead of use as the application does at
// launch; the first show after that is timed on its own, in LAUNCHES fresh
// programs, then RUNS shows, each after the panel was put away. Prints
// median, p90, p99, the worst run and how many missed one 60 Hz frame, how
// many shows left the panel with the keyboard focus within 250 ms, and the
// load average beside each line. Run it under a window manager:
//   scripts/lib/with-x11.sh build/bench/bench_capture_panel_show [RUNS] [LAUNCHES]
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/panel/CapturePanelPlacement.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "Brindlewick/style/palette/GlancePalette.h"
#include "platform/GlobalShortcut.h"
#include "screen/ScreenProbe.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Figures {
    std::vector<double> first;
    std::vector<double> later;
    // From the key press to the panel's window taking the keyboard (the
    // program told so by the X server), for every run.
    std::vector<double> keyboard;
    int focused = 0;
    QString failure;
};

// Presses the shortcut `runs + 1` times from its own thread and reads the
// panel's pixels back; between presses the GUI thread puts the panel away.
void measure(CapturePanelController& controller, QPoint sample, QColor card, int runs, uint32_t panelWindow,
             Figures& figures)
{
    ScreenProbe probe;
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pause(30, 90);
    const auto isCard = [card](const QColor& colour) { return sameColour(colour, card); };
    const auto isNotCard = [card](const QColor& colour) { return !sameColour(colour, card); };
    for (int run = 0; run <= runs; ++run) {
        if (!probe.waitForPixel(sample, isNotCard, 5s)) {
            figures.failure = QStringLiteral("the panel stayed on the screen after run %1").arg(run);
            return;
        }
        // Presses at no fixed phase of anything the program does.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const auto pressed = probe.press({ScreenProbe::controlL, ScreenProbe::altL}, ScreenProbe::space);
        const auto shown = probe.waitForPixel(sample, isCard, 5s);
        probe.releaseKeys();
        if (!shown) {
            figures.failure = QStringLiteral("the panel did not show in run %1").arg(run);
            return;
        }
        (run == 0 ? figures.first : figures.later).push_back(millisecondsBetween(pressed, *shown));
        if (const auto focused = probe.waitForInputFocus(panelWindow, 250ms)) {
            ++figures.focused;
            figures.keyboard.push_back(millisecondsBetween(pressed, *focused));
        }
        QMetaObject::invokeMethod(&controller, [&controller] { controller.hide(); }, Qt::BlockingQueuedConnection);
    }
}

const QColor otherColour(0x6A, 0x2C, 0x91);

// The application the user is in: one plain window over the work area.
class OtherWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), otherColour); }
};

int runOtherApplication(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    OtherWindow window;
    window.setTitle(QStringLiteral("another application"));
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 40, -40, -40));
    window.show();
    return app.exec();
}

// The first show's time of LAUNCHES programs started afresh, each with
// no later show; false when one failed.
bool firstShowsOfFreshPrograms(const char* program, int launches, std::vector<double>& firstShows)
{
    for (int launch = 0; launch < launches; ++launch) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(program), {QStringLiteral("0"), QStringLiteral("--first-show-only")});
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            return false;
        bool ok = false;
        const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok)
            return false;
        firstShows.push_back(ms);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--other-application") == 0)
        return runOtherApplication(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    QApplication app(argc, argv);
    Typefaces::registerBundled();
    const bool firstShowOnly = argc > 2 && qstrcmp(argv[2], "--first-show-only") == 0;
    const int runs = firstShowOnly ? 0 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int launches = firstShowOnly ? 0 : argc > 2 ? std::max(0, std::atoi(argv[2])) : 10;

    ScreenProbe probe;
    if (!probe.isOpen()) {
        std::fprintf(stderr, "no X server with XTEST: run under scripts/lib/with-x11.sh\n");
        return 1;
    }
    // The panel opens on the screen under the pointer.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    probe.movePointer(available.center());
    const auto isOther = [](const QColor& colour) { return sameColour(colour, otherColour); };
    QProcess other;
    if (!firstShowOnly) {
        other.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--other-application")});
        if (!probe.waitForPixel(available.center(), isOther, 10s)) {
            std::fprintf(stderr, "the other application's window did not show\n");
            return 1;
        }
    }
    std::vector<double> firstShows;
    if (!firstShowsOfFreshPrograms(argv[0], launches, firstShows)) {
        std::fprintf(stderr, "a fresh program's first show failed\n");
        return 1;
    }

    CapturePanelController controller({}, std::make_shared<VoiceRecorder>());
    GlobalShortcut shortcut;
    if (!shortcut.setBinding(GlobalShortcut::defaultBinding())) {
        std::fprintf(stderr, "the shortcut could not be taken: %s\n", qPrintable(shortcut.errorString()));
        return 1;
    }
    QObject::connect(&shortcut, &GlobalShortcut::activated, &controller,
                     [&controller](quint32 timestamp) { controller.toggle(timestamp); });
    controller.prewarm();


    // Where the card opens (under the pointer, at its least height), and a
    // point of its background clear of the mark, text and buttons.
    const QRect card = CapturePanelPlacement::panelFrame(CapturePanel::panelWidth, CapturePanel::panelMinimumHeight,
                                                         available);
    const QPoint sample = card.topRight() + QPoint(-24, 6);
    const QColor cardColour = GlancePalette{controller.panel()->view()->theme()}.background();
    const auto panelWindow = uint32_t(controller.panel()->winId());

    Figures figures;
    std::thread presses;
    QTimer::singleShot(500, &app, [&] {
        presses = std::thread([&] {
            measure(controller, sample, cardColour, runs, panelWindow, figures);
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    app.exec();
    presses.join();
    other.kill();
    other.waitForFinished();
    if (!figures.failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(figures.failure));
        return 1;
    }
    if (firstShowOnly) {
        std::printf("%.3f\n", figures.first.front());
        return 0;
    }
    firstShows.insert(firstShows.end(), figures.first.begin(), figures.first.end());
    std::printf("Ctrl+Alt+Space to the panel's pixels on the screen (key press to read-back):\n");
    printFigures("first show after launch", firstShows);
    printFigures("later shows", figures.later);
    std::printf("focused within 250 ms: %d of %d\n", figures.focused, runs + 1);
    printFigures("key press to the panel's keyboard focus", figures.keyboard);
    return 0;
}
