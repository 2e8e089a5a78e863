#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "RefreshTestSupport.h"
#include "platform/ActivationObserver.h"
#include "platform/NotificationCenter.h"
#include "platform/WakeObserver.h"
#include "support/FixtureTime.h"
#include "support/TestSandbox.h"
#include "tools/fake-service/FakeService.h"

#include "support/MintedSession.h"
#include <QElapsedTimer>

#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <random>

using namespace platform;
using bwfake::FakeService;
using bwfake::Script;

namespace {

const Instant morning = workdayMorning;
const QString today = QStringLiteral("2026-12-16");

// Passes everything to the real client and watches the fetches: when each
// started (on the soak's own event counter) and whether two ever overlapped.
class ObservedClient : public BWDataSource {
public:
    explicit ObservedClient(std::shared_ptr<BrindlewickAPI> api, quint64* clock)
        : m_api(std::move(api))
        , m_clock(clock)
    {
    }

    int fetches = 0;
    int running = 0;
    int overlaps = 0;
    quint64 lastFetchStart = 0;

    QCoro::Task<BWSnapshot> fetchSnapshot(std::stop_token stop = {}) override
    {
        ++fetches;
        if (++running > 1)
            ++overlaps;
        lastFetchStart = ++*m_clock;
        struct Leave {
            int* running;
            ~Leave() { --*running; }
        } leave{&running};
        co_return co_await m_api->fetchSnapshot(stop);
    }
    QCoro::Task<> setTaskCompleted(QString taskID, bool completed, std::stop_token stop = {}) override
    {
        return m_api->setTaskCompleted(std::move(taskID), completed, std::move(stop));
    }
    QCoro::Task<> approve(BWApproval approval, std::stop_token stop = {}) override
    {
        return m_api->approve(std::move(approval), std::move(stop));
    }
    QCoro::Task<> reject(BWApproval approval, std::stop_token stop = {}) override
    {
        return m_api->reject(std::move(approval), std::move(stop));
    }
    QCoro::Task<> captureText(QString text, std::stop_token stop = {}) override
    {
        return m_api->captureText(std::move(text), std::move(stop));
    }

private:
    std::shared_ptr<BrindlewickAPI> m_api;
    quint64* m_clock;
};

// A bridge whose synchronisations are over at once; the soak itself plays the
// web app signing out and in.
class SoakBridge : public SessionBridging {
public:
    void start() override { }
    std::shared_ptr<SharedOutcome<Done>> syncNow() override
    {
        auto done = SharedOutcome<Done>::create();
        done->fulfil(Done{});
        return done;
    }
    QCoro::Task<> pushToWeb(BWSession) override { co_return; }
};

BWSession signIn(FakeService& fake, const QString& userID)
{
    return sessionFrom(fake.mintSession(userID), fake.now());
}

bool isDone(const QJsonObject& task)
{
    return task.value(QStringLiteral("status")).toString() == QLatin1String("completed");
}

} // namespace

// Thousands of refresh requests while the service misbehaves at random and
// the web app signs the user out and in: the refresher's promises hold
// throughout, and once the storm is over one forced refresh shows exactly
// what the service holds.
class TestRefresherSoak : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;

private Q_SLOTS:
    void stormKeepsTheRefresherSound()
    {
        quint32 seed = std::random_device{}();
        if (const QByteArray fixed = qgetenv("BW_SOAK_SEED"); !fixed.isEmpty())
            seed = fixed.toUInt();
        qInfo("soak seed %u (set BW_SOAK_SEED to repeat)", seed);
        std::mt19937 rng(seed);
        const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

        const std::optional<bwfake::Fixture> fixture =
            bwfake::Fixture::fromFile(QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
        QVERIFY(fixture);
        FakeService fake(*fixture);
        fake.setNow(morning);
        QVERIFY(fake.start());
        const QString user = fixture->users.first().value(QStringLiteral("id")).toString();

        const auto apiClock = std::make_shared<FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        const auto refresherClock = std::make_shared<FixedClock>(morning);
        const auto store = std::make_shared<BWMemorySessionStore>();
        store->save(signIn(fake, user));
        // Short limits, so that a connection the service never answers (one
        // caught by a stop, or one Qt's connection handling loses after a
        // drop) costs seconds, not the minutes of the real limits.
        const std::shared_ptr<BWURLSession> urlSession = makeURLSession();
        urlSession->requestTimeout = std::chrono::milliseconds(1500);
        urlSession->resourceTimeout = std::chrono::milliseconds(3000);
        const auto api = std::make_shared<BrindlewickAPI>(fake.apiUrl(), urlSession, store, std::nullopt, apiClock);
        quint64 events = 0;
        const auto client = std::make_shared<ObservedClient>(api, &events);
        const auto bridge = std::make_shared<SoakBridge>();
        const auto widgets = std::make_shared<CountingWidgetCenter>();
        WakeObserver wake(QDBusConnection(QStringLiteral("no-bus")));
        ActivationObserver activation;
        SnapshotRefresher::Timing timing;
        timing.interval = std::chrono::milliseconds(40);
        timing.wakeDelay = std::chrono::milliseconds(3);
        SnapshotRefresher refresher(refresherClock, widgets, timing);
        publishSnapshot(placeholderSnapshot());
        DataLog log;

        // Every announced snapshot must be the one the file now holds.
        int published = 0;
        int unreadable = 0;
        QObject context;
        NotificationCenter::defaultCenter().observe(BWSnapshotDidChange, &context, [&](const QVariant& object) {
            ++published;
            if (readSnapshot(snapshotFileURL()) != std::optional(object.value<BWSnapshot>()))
                ++unreadable;
        });

        SnapshotRefresher::Attachment parts;
        parts.client = client;
        parts.api = api;
        parts.bridge = bridge;
        parts.store = store;
        parts.wakeObserver = &wake;
        parts.activationObserver = &activation;
        refresher.attach(parts);

        const QStringList reasons{"launch",  "timer",    "wake",    "active", "session",
                                  "request", "mutation", "capture", "rerun"};
        const QStringList routes{"tasks/dashboard", "tasks/completed", "calendar/events/range", "review/items", "inbox",
                                 "captures",        "profile",         "calendar/events/*/prep"};
        const auto misbehave = [&](const QString& route) {
            switch (pick(3)) {
            case 0:
                fake.script("GET", route, Script{.status = 500, .times = 1 + pick(2)});
                break;
            case 1:
                // The client's network layer resends once when a reused
                // connection closes: one drop fails only on a fresh
                // connection, two fail on either.
                fake.script("GET", route, Script{.drop = true, .times = 1 + pick(2)});
                break;
            default:
                fake.script("GET", route,
                            Script{.delay = std::chrono::milliseconds(1 + pick(10)), .times = 1 + pick(3)});
            }
        };

        const quint16 port = fake.port();
        int outage = 0; // steps until the service is reachable again
        int outages = 0;
        int refusals = 0;
        bool signedIn = true;
        quint64 lastForced = 0;
        int requests = 0;
        int forcedRequests = 0;
        int signOuts = 0;
        int changes = 0;
        int unservedForced = 0;
        int signedOutDayShown = 0;
        QList<std::shared_ptr<Settled<void>>> changeResults;
        QElapsedTimer elapsed;
        elapsed.start();

        // One step a tick of a timer, so that the event loop runs between
        // steps as the application's does. Every fourth tick comes a
        // millisecond later: load shaping, so that real time passes for the
        // service's threads, the short refresh interval and the wake delay.
        constexpr int steps = 12000;
        int step = 0;
        bool restartFailed = false;
        QTimer pacer;
        pacer.setSingleShot(true);
        connect(&pacer, &QTimer::timeout, this, [&] {
            ++events;
            const int action = pick(100);
            if (action < 80) {
                const bool force = chance(0.5);
                if (force) {
                    lastForced = ++events;
                    ++forcedRequests;
                }
                ++requests;
                const QString reason = reasons.at(pick(int(reasons.size())));
                if (force)
                    refresher.refreshNow(reason);
                else
                    refresher.refreshIfDue(reason);
            } else if (action < 86) {
                misbehave(routes.at(pick(int(routes.size()))));
            } else if (action < 87) {
                // Unreachable for a while. Refused connections, a few times
                // only: stopping the fake can take seconds while it waits for
                // a connection that sent nothing yet.
                if (outage == 0 && refusals < 3 && chance(0.1)) {
                    fake.stop();
                    outage = 20 + pick(200);
                    ++refusals;
                } else {
                    // Every connection closes unanswered, or the service fails.
                    const bool drop = chance(0.5);
                    for (const QString& route : routes)
                        fake.script("GET", route,
                                    drop ? Script{.drop = true, .times = 2 + pick(4)}
                                         : Script{.status = 503, .times = 1});
                }
                ++outages;
            } else if (action < 89) {
                // Signed-out spells are short: the web app signs back in soon.
                if (signedIn && chance(0.7)) {
                    // Stays signed in this time.
                } else if (signedIn) {
                    ++signOuts;
                    signedIn = false;
                    store->clear();
                    bridge->onSessionChange(std::nullopt);
                } else {
                    signedIn = true;
                    const BWSession session = signIn(fake, user);
                    store->save(session);
                    lastForced = ++events;
                    bridge->onSessionChange(session);
                }
            } else if (action < 92) {
                const QList<QJsonObject> tasks = fixture->tasks;
                const QJsonObject task = tasks.at(pick(int(tasks.size())));
                ++changes;
                changeResults.append(inBackground(
                    sharedDataSource()->setTaskCompleted(task.value(QStringLiteral("id")).toString(), chance(0.5))));
            } else if (action < 94) {
                Q_EMIT wake.didWake();
            } else if (action < 96) {
                Q_EMIT activation.becameActive();
            } else {
                refresherClock->advance(std::uniform_real_distribution<double>(0, 400)(rng));
            }

            if (outage > 0 && --outage == 0 && !fake.start(port))
                restartFailed = true;

            QCoreApplication::processEvents();

            // Idle means every forced request so far was followed by a run.
            if (!refresher.isRunning() && client->lastFetchStart <= lastForced)
                ++unservedForced;
            if (!signedIn && currentSnapshot() != placeholderSnapshot())
                ++signedOutDayShown;
            if (++step < steps && !restartFailed)
                pacer.start(step % 4 == 0 ? 1 : 0);
        });
        pacer.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(step == steps || restartFailed, 240000);
        QVERIFY2(!restartFailed, "the fake service could not listen on its port again");

        // The storm is over: the service behaves, the user is signed in.
        if (outage > 0)
            QVERIFY(fake.start(port));
        fake.clearScripts();
        if (!signedIn) {
            const BWSession session = signIn(fake, user);
            store->save(session);
            bridge->onSessionChange(session);
        }
        refresher.timer()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!refresher.isRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(changeResults.begin(), changeResults.end(), [](const auto& result) { return result->done; }),
            20000);
        QTRY_VERIFY_WITH_TIMEOUT(!refresher.isRunning(), 20000);
        // Start the check on fresh connections: after dropped connections
        // and restarts, Qt 6.4's connection pool can hold channels that send
        // nothing until the client's limits run out.
        urlSession->manager->clearConnectionCache();
        const auto finalDay = inBackground(refresher.snapshot());
        QTRY_VERIFY_WITH_TIMEOUT(finalDay->done, 20000);
        QVERIFY_OK(finalDay->outcome);
        const double seconds = elapsed.elapsed() / 1000.0;

        const QStringList lines = log.texts();
        const auto linesWith = [&](const QString& part) {
            return int(
                std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(part); }));
        };
        qInfo(
            "soak: %d steps, %d refresh requests (%d forced), %d runs (%d reruns): %d succeeded, %d signed out, "
            "%d offline, %d failed otherwise; %d published, %d sign-outs, %d outages (%d refusing), %d changes, %.1f s",
            steps, requests, forcedRequests, client->fetches, linesWith(QStringLiteral("Snapshot (rerun)")),
            linesWith(QStringLiteral("): tasks ")), linesWith(QStringLiteral("): signed out")),
            linesWith(QStringLiteral("): offline, next try in")), linesWith(QStringLiteral(") failed: ")), published,
            signOuts, outages, refusals, changes, seconds);

        QCOMPARE(client->overlaps, 0);
        QCOMPARE(unservedForced, 0);
        QCOMPARE(unreadable, 0);
        QCOMPARE(signedOutDayShown, 0);
        QVERIFY(client->lastFetchStart > lastForced);

        // The day matches the service's data.
        const BWSnapshot day = *finalDay->value;
        QCOMPARE(day, currentSnapshot());
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(day));
        const bwfake::Fixture truth = fake.fixture();
        QMap<QString, bool> expectedTasks;
        qint64 expectedOverdue = 0;
        for (const QJsonObject& task : truth.tasks) {
            const QString due = task.value(QStringLiteral("due_date")).toString();
            if (due == today)
                expectedTasks.insert(task.value(QStringLiteral("id")).toString(), isDone(task));
            else if (due < today && !isDone(task))
                ++expectedOverdue;
        }
        QMap<QString, bool> shownTasks;
        for (const BWTask& task : day.tasksToday)
            shownTasks.insert(task.id, task.isCompleted);
        QCOMPARE(shownTasks, expectedTasks);
        QCOMPARE(day.tasksToday.size(), expectedTasks.size());
        QCOMPARE(day.overdueCount, expectedOverdue);
        const qint64 pending =
            std::count_if(truth.reviewItems.begin(), truth.reviewItems.end(), [](const QJsonObject& item) {
                const QJsonValue status = item.value(QStringLiteral("review_status"));
                return status.isUndefined() || status.toString() == QLatin1String("pending");
            });
        QCOMPARE(day.approvalsCount, pending);
        QCOMPARE(day.userFirstName, std::optional(QStringLiteral("Jonas")));
        QCOMPARE(day.fetchedAt, morning);
        QVERIFY(!refresher.signedOut());
    }
};

QTEST_GUILESS_MAIN(TestRefresherSoak)
#include "tst_refresher_soak.moc"
