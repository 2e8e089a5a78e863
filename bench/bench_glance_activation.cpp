// From the status item's Activate call on the bus (the panel's host passes
// on the user's click) to the glance popover's pixels on the screen, as the
// X server shows them: a second connection reads the card's colour back
// from the root window. The popover is built beforehand, as the application
// makes it at launch. Prints median, p90, p99, the worst run and how many
// missed one 60 Hz frame, with the load average, and how many took over
// half a frame. Run it under a window manager and a session bus:
//   scripts/lib/with-x11.sh dbus-run-session -- build/bench/bench_glance_activation [RUNS]
#include "Brindlewick/glance/statusitem/MenuBarController.h"
#include "Brindlewick/glance/statusitem/StatusNotifierItem.h"
#include "Brindlewick/glance/views/TodayGlanceView.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "Brindlewick/style/palette/GlancePalette.h"
#include "platform/UserDefaults.h"
#include "platform/WakeObserver.h"
#include "screen/ScreenProbe.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;

BWSnapshot sampleDay(platform::Instant now)
{
    BWSnapshot day = placeholderSnapshot();
    day.fetchedAt = now;
    day.userFirstName = QStringLiteral("Ada");
    for (int i = 0; i < 6; ++i)
        day.tasksToday.append(
            BWTask{QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i), {}, {}, {}, {}, {}, i % 3 == 0});
    BWMeeting meeting;
    meeting.id = QStringLiteral("m");
    meeting.title = QStringLiteral("Design review");
    meeting.startAt = now.addingSeconds(25 * 60);
    meeting.joinURL = QUrl(QStringLiteral("https://meet.example.com/x"));
    day.nextMeeting = meeting;
    day.approvals = {BWApproval{QStringLiteral("a"), QStringLiteral("Reply to Sam"), {}, QStringLiteral("email"), {}}};
    day.approvalsCount = 1;
    return day;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "no session bus: run inside dbus-run-session\n");
        return 1;
    }
    if (!ScreenProbe().isOpen()) {
        std::fprintf(stderr, "no X server with XTEST: run under scripts/lib/with-x11.sh\n");
        return 1;
    }
    Typefaces::registerBundled();

    auto clock = platform::Clock::system();
    publishSnapshot(sampleDay(clock->now()));
    platform::UserDefaults defaults(home.path() + QStringLiteral("/defaults.ini"));
    platform::WakeObserver wake(QDBusConnection::sessionBus());
    std::atomic<double> uptime = 0;

    MenuBarController::Options options;
    options.popover.dataSource = []() -> BWDataSource* { return nullptr; };
    options.popover.clock = clock;
    options.popover.theme = [] { return GlanceTheme::light; };
    options.popover.uptime = [&uptime] { return uptime.load(); };
    options.defaults = &defaults;
    options.wake = &wake;
    MenuBarController controller(options, nullptr);
    TrayPopoverController& tray = controller.tray();
    const QString service = controller.statusItem().serviceName();
    const QColor card = GlancePalette{GlanceTheme::light}.background();

    std::vector<double> samples;
    QString failure;
    std::thread clicks;
    // Opened once first, as the application's prewarm does not: where the
    // card stands for this click is known from then on.
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
    const auto activate = [&host, &service] {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, StatusNotifierItem::itemPath, StatusNotifierItem::itemInterface, QStringLiteral("Activate"));
        call << 400 << 10;
        host.asyncCall(call);
    };
    QObject::connect(&tray, &TrayPopoverController::shown, &app, [&] {
        if (clicks.joinable())
            return;
        // Its right edge, inside the card's padding, half way down.
        const QRect frame = tray.popover()->cardGeometry();
        const QPoint sample(frame.right() - 6, frame.center().y());
        clicks = std::thread([&, sample] {
            ScreenProbe probe;
            const auto isCard = [card](const QColor& colour) { return sameColour(colour, card); };
            const auto isNotCard = [card](const QColor& colour) { return !sameColour(colour, card); };
            for (int run = -5; run < runs && failure.isEmpty(); ++run) {
                QMetaObject::invokeMethod(&tray, [&tray] { tray.close(); }, Qt::BlockingQueuedConnection);
                uptime = uptime + 10; // well past the reopen guard
                if (!probe.waitForPixel(sample, isNotCard, 5s)) {
                    failure = QStringLiteral("the popover stayed on the screen");
                    break;
                }
                std::this_thread::sleep_for(50ms);
                const auto sent = ScreenProbe::Clock::now();
                activate();
                const auto shown = probe.waitForPixel(sample, isCard, 5s);
                if (!shown)
                    failure = QStringLiteral("the popover did not show");
                else if (run >= 0) // the first few warm the caches
                    samples.push_back(millisecondsBetween(sent, *shown));
            }
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    QTimer::singleShot(300, &app, activate);
    app.exec();
    if (clicks.joinable())
        clicks.join();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    std::printf("Activate on the bus to the popover's pixels on the screen (call to read-back):\n");
    printFigures("popover shows", samples);
    // The popover's own aim is half a frame.
    const double halfFrame = 1000.0 / 120.0;
    std::printf("over half a frame (%.1f ms): %td of %zu\n", halfFrame,
                std::count_if(samples.begin(), samples.end(), [halfFrame](double ms) { return ms > halfFrame; }),
                samples.size());
    return 0;
}
