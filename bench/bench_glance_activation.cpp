// From the status item's Activate call on the bus to the glance popover's
// first painted frame, with the popover built beforehand (the application
// makes it at launch). Run inside a D-Bus session, e.g.
//   QT_QPA_PLATFORM=offscreen dbus-run-session -- build/bench/bench_glance_activation
#include "Brindlewick/glance/statusitem/MenuBarController.h"
#include "Brindlewick/glance/statusitem/StatusNotifierItem.h"
#include "Brindlewick/glance/views/TodayGlanceView.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "platform/UserDefaults.h"
#include "platform/WakeObserver.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Ends the wait at the popover's first paint after each show.
class FirstPaint : public QObject {
public:
    QEventLoop* loop = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            if (loop)
                QTimer::singleShot(0, loop, &QEventLoop::quit);
        }
        return QObject::eventFilter(watched, event);
    }
};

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
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "no session bus: run inside dbus-run-session\n");
        return 1;
    }
    Typefaces::registerBundled();

    auto clock = platform::Clock::system();
    publishSnapshot(sampleDay(clock->now()));
    platform::UserDefaults defaults(home.path() + QStringLiteral("/defaults.ini"));
    platform::WakeObserver wake(QDBusConnection::sessionBus());
    double uptime = 0;

    MenuBarController::Options options;
    options.popover.dataSource = []() -> BWDataSource* { return nullptr; };
    options.popover.clock = clock;
    options.popover.theme = [] { return GlanceTheme::light; };
    options.popover.uptime = [&uptime] { return uptime; };
    options.defaults = &defaults;
    options.wake = &wake;
    MenuBarController controller(options, nullptr);

    FirstPaint watch;
    controller.tray().popover()->installEventFilter(&watch);
    controller.tray().view()->installEventFilter(&watch);

    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
    const QString service = controller.statusItem().serviceName();

    const auto activateOnce = [&]() -> double {
        watch.painted = false;
        QEventLoop loop;
        watch.loop = &loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, StatusNotifierItem::itemPath, StatusNotifierItem::itemInterface, QStringLiteral("Activate"));
        call << 400 << 10;
        host.asyncCall(call);
        loop.exec();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        watch.loop = nullptr;
        controller.tray().close();
        uptime += 10; // well past the reopen guard
        return watch.painted ? ms : -1;
    };

    // Prewarm: the first show builds native windows and caches glyphs.
    for (int i = 0; i < 5; ++i)
        activateOnce();
    std::vector<double> samples;
    for (int i = 0; i < 100; ++i) {
        const double ms = activateOnce();
        if (ms < 0) {
            std::fprintf(stderr, "the popover did not paint\n");
            return 1;
        }
        samples.push_back(ms);
    }
    std::sort(samples.begin(), samples.end());
    const double frame = 1000.0 / 60.0;
    const double median = samples[samples.size() / 2];
    std::printf("activation to first frame, %zu runs: median %.2f ms (%.2f frames), worst %.2f ms (%.2f frames)\n",
                samples.size(), median, median / frame, samples.back(), samples.back() / frame);
    return median <= frame ? 0 : 2;
}
