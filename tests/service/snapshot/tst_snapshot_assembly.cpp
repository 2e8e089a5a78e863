/*
 * Checks how a snapshot is assembled from several requests over a cached base. Each test seeds a
 * client with an old day or nothing, scripts chosen endpoints of the fake to fail, hold or answer
 * differently, then fetches and compares fields. A field holding the fixture's value was fetched,
 * one holding the old day's value was kept, and an empty one was cleared. Scripts must be set
 * before the fetch starts, and several tests also check what the client stores as its last
 * snapshot.
 */
#include "SnapshotTestSupport.h"

#include <QTcpServer>
#include <QTest>

using namespace platform;
using bwfake::Script;

namespace {

// The signed-in user is the first one here. Two tasks are due on 16 December, one of them
// completed, and "late" is due two days before, so the tests expect two tasks today and one
// overdue. The other lists hold one row each, which makes their expected counts 1.
bwfake::Fixture dayFixture()
{
    bwfake::Fixture fixture;
    fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}, {"display_name", "Ada"}});
    fixture.tasks = {taskRecord("t1", "2026-12-16"), taskRecord("t2", "2026-12-16", "completed"),
                     taskRecord("late", "2026-12-14")};
    fixture.events.append(QJsonObject{{"id", "e1"},
                                      {"title", "Design review"},
                                      {"start_time", "2026-12-16T11:00:00+01:00"},
                                      {"end_time", "2026-12-16T11:30:00+01:00"},
                                      {"is_all_day", false},
                                      {"source", "outlook"}});
    fixture.reviewItems.append(QJsonObject{{"id", "r1"},
                                           {"review_status", "pending"},
                                           {"suggestion_type", "task_creation"},
                                           {"suggested_payload", QJsonObject{{"title", "Send the slides"}}}});
    fixture.inbox.append(QJsonObject{{"id", "i1"},
                                     {"received_at", "2026-12-16T08:30:00+01:00"},
                                     {"is_read", false},
                                     {"placement", "focus"}});
    fixture.captures.append(QJsonObject{{"id", "c1"},
                                        {"type", "voice"},
                                        {"created_at", "2026-12-16T06:00:00+01:00"},
                                        {"source_platform", "mobile_ios"}});
    return fixture;
}

// A day that differs from the fixture in every part.
BWSnapshot staleDay()
{
    BWSnapshot snapshot;
    // This is 15 December 2026, 02:00 UTC, the day before the fixture's tasks are due.
    snapshot.fetchedAt = Instant::fromSecondsSince1970(1797300000);
    snapshot.userFirstName = QStringLiteral("Old");
    BWTask task;
    task.id = QStringLiteral("old-task");
    task.title = QStringLiteral("Old task");
    snapshot.tasksToday = {task};
    // The counts of 9 deliberately match neither the lists here nor the fixture, so a kept count
    // can't be mistaken for a fetched or recomputed one.
    snapshot.overdueCount = 9;
    BWMeeting meeting;
    meeting.id = QStringLiteral("old-meeting");
    meeting.title = QStringLiteral("Old meeting");
    meeting.startAt = Instant::fromSecondsSince1970(1797300000);
    snapshot.nextMeeting = meeting;
    snapshot.upcomingMeetings = {meeting};
    snapshot.approvals = {BWApproval{QStringLiteral("old-approval"), QStringLiteral("Old"), std::nullopt,
                                     QStringLiteral("agent-review"), std::nullopt}};
    snapshot.approvalsCount = 9;
    snapshot.inbox = BWInboxSummary{9, 9, Instant::fromSecondsSince1970(1797300000)};
    snapshot.capturedOvernightCount = 5;
    snapshot.capturedOvernightSource = QStringLiteral("Old source");
    return snapshot;
}

// Blocks until the fetch ends, so it suits tests that do nothing midway. Those that must act while
// requests are pending call captureSnapshot directly and wait later.
Outcome fetch(const std::shared_ptr<BrindlewickAPI>& client, BWSnapshot* snapshot, std::stop_token stop = {})
{
    return QCoro::waitFor(captureSnapshot(client, snapshot, stop));
}

} // namespace

class TestSnapshotAssembly : public QObject {
    Q_OBJECT
    std::unique_ptr<SnapshotWorld> m_world;

private Q_SLOTS:
    void init()
    {
        // A fresh world for each test keeps scripts, request counts and a cleared store from
        // leaking into the next one.
        m_world = std::make_unique<SnapshotWorld>(dayFixture());
        QVERIFY(m_world->started);
    }
    void cleanup() { m_world.reset(); }

    void allPartsSucceedOverTheBase()
    {
        auto client = m_world->client(staleDay());
        BWSnapshot snapshot;
        QVERIFY_OK(fetch(client, &snapshot));
        QCOMPARE(snapshot.fetchedAt, workdayMorning);
        // The completed task counts towards today too; only "late" is overdue.
        QCOMPARE(snapshot.tasksToday.size(), 2);
        QCOMPARE(snapshot.overdueCount, 1);
        QCOMPARE(snapshot.nextMeeting->id, QStringLiteral("e1"));
        QCOMPARE(snapshot.approvalsCount, 1);
        QCOMPARE(snapshot.inbox->newCount, 1);
        QCOMPARE(snapshot.capturedOvernightCount, std::optional<qint64>(1));
        QCOMPARE(snapshot.userFirstName, std::optional<QString>(QStringLiteral("Ada")));
        QCOMPARE(client->lastSnapshot(), std::optional(snapshot));
    }

    void noSessionIsSignedOutUnsent()
    {
        // The constructor has already saved a session, so it is removed here. A seeded base must
        // not hide the signed-out state, and no request may leave.
        m_world->store->clear();
        auto client = m_world->client(staleDay());
        BWSnapshot snapshot;
        QVERIFY(fetch(client, &snapshot).isError(BWDataError::signedOut()));
        QCOMPARE(m_world->fake.requestCount(), 0);
    }

    void oneSignedOutPartFailsTheWhole()
    {
        // A 401 differs from other failures: the remaining parts would succeed, yet the whole
        // fetch fails and the cached day stays untouched.
        m_world->fake.script("GET", QStringLiteral("tasks/dashboard"), Script{.status = 401});
        auto client = m_world->client(staleDay());
        BWSnapshot snapshot;
        QVERIFY(fetch(client, &snapshot).isError(BWDataError::signedOut()));
        QCOMPARE(client->lastSnapshot(), std::optional(staleDay()));
    }

    void everyPartOfflineIsOffline()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        // Closing the listener leaves a local port that was just free, so connections are refused
        // at once instead of timing out.
        probe.close();
        auto client = m_world->client(staleDay(), QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port)));
        BWSnapshot snapshot;
        QVERIFY(fetch(client, &snapshot).isError(BWDataError::offline()));
        QCOMPARE(client->lastSnapshot(), std::optional(staleDay()));
    }

    void failedMeetingsKeepTheBaseMeetings()
    {
        m_world->fake.script("GET", QStringLiteral("calendar/events/range"), Script{.status = 500});
        auto client = m_world->client(staleDay());
        BWSnapshot snapshot;
        QVERIFY_OK(fetch(client, &snapshot));
        // A 500 says nothing about the calendar, so the old meetings stay while the other parts
        // are updated.
        QCOMPARE(snapshot.nextMeeting, staleDay().nextMeeting);
        QCOMPARE(snapshot.upcomingMeetings, staleDay().upcomingMeetings);
        QCOMPARE(snapshot.tasksToday.size(), 2); // written by its part
        // The stamp is new even though the meetings under it are from the older base.
        QCOMPARE(snapshot.fetchedAt, workdayMorning);
    }

    void failedApprovalsOverAnEmptyCacheArePlaceholders()
    {
        m_world->fake.script("GET", QStringLiteral("review/items"), Script{.status = 500});
        BWSnapshot snapshot;
        QVERIFY_OK(fetch(m_world->client(), &snapshot));
        // With no base to fall back on, the failed part yields an empty list and 0, and the fetch
        // still succeeds.
        QVERIFY(snapshot.approvals.isEmpty());
        QCOMPARE(snapshot.approvalsCount, 0);
        QCOMPARE(snapshot.tasksToday.size(), 2);
    }

    void noCalendarAndNoReviewsClearTheirFields()
    {
        // Here 402 and 404 are answers, not failures: the feature isn't there, so old values are
        // cleared where a 500 would keep them.
        m_world->fake.script("GET", QStringLiteral("calendar/events/range"), Script{.status = 402});
        m_world->fake.script("GET", QStringLiteral("review/items"), Script{.status = 404});
        BWSnapshot snapshot;
        QVERIFY_OK(fetch(m_world->client(staleDay()), &snapshot));
        QVERIFY(!snapshot.nextMeeting);
        QVERIFY(snapshot.upcomingMeetings.isEmpty());
        QVERIFY(snapshot.approvals.isEmpty());
        QCOMPARE(snapshot.approvalsCount, 0);
    }

    void nothingOvernightClearsWhileAFailedNameKeepsTheOld()
    {
        m_world->fake.script("GET", QStringLiteral("captures"),
                             Script{.body = QByteArray(R"({"data":[],"pagination":{"total":0,"has_more":false}})")});
        m_world->fake.script("GET", QStringLiteral("profile"), Script{.status = 500});
        BWSnapshot snapshot;
        QVERIFY_OK(fetch(m_world->client(staleDay()), &snapshot));
        // An empty list turns the old count of 5 into no value, not into 0.
        QVERIFY(!snapshot.capturedOvernightCount);
        QVERIFY(!snapshot.capturedOvernightSource);
        QCOMPARE(snapshot.userFirstName, std::optional<QString>(QStringLiteral("Old")));
    }

    void profileWithoutANameKeepsTheOld()
    {
        // A successful reply lacking the name is treated like a failed one.
        m_world->fake.script("GET", QStringLiteral("profile"), Script{.body = QByteArray("{}")});
        BWSnapshot snapshot;
        QVERIFY_OK(fetch(m_world->client(staleDay()), &snapshot));
        QCOMPARE(snapshot.userFirstName, std::optional<QString>(QStringLiteral("Old")));
    }

    void partsRunAtTheSameTime()
    {
        // If parts ran one after another, the held request would block the rest and the count
        // would never reach 7.
        m_world->fake.script("GET", QStringLiteral("tasks/dashboard"), Script{.hold = true});
        auto client = m_world->client();
        BWSnapshot snapshot;
        auto task = captureSnapshot(client, &snapshot);
        // With the first part held, every other part's first request still goes out.
        QTRY_VERIFY(m_world->fake.requestCount() >= 7);
        QTRY_COMPARE(m_world->fake.heldCount(), 1);
        // The release must come before the wait, since the task can't finish while a part is held.
        m_world->fake.releaseAll();
        QVERIFY_OK(QCoro::waitFor(std::move(task)));
    }

    void stoppedAssemblyIsCancelledAndStoresNothing()
    {
        // Overnight captures and the first name come from the cache and would succeed.
        auto client = m_world->client(staleDay());
        BWSnapshot first;
        QVERIFY_OK(fetch(client, &first));
        // The first fetch replaced the last snapshot, so the old day is put back; otherwise the
        // final comparison couldn't show that nothing was stored.
        client->cacheForTesting().setLast(staleDay());

        // One pattern for each path depth: "captures", "tasks/dashboard" and
        // "calendar/events/range" have one, two and three segments.
        m_world->fake.script("GET", QStringLiteral("*"), Script{.hold = true});
        m_world->fake.script("GET", QStringLiteral("*/*"), Script{.hold = true});
        m_world->fake.script("GET", QStringLiteral("*/*/*"), Script{.hold = true});
        std::stop_source stop;
        BWSnapshot snapshot;
        auto task = captureSnapshot(client, &snapshot, stop.get_token());
        // Stopping only once requests are held makes sure the stop reaches work in flight, not a
        // fetch that hasn't begun.
        QTRY_VERIFY(m_world->fake.heldCount() >= 4);
        stop.request_stop();
        const Outcome outcome = QCoro::waitFor(std::move(task));
        // Released only after the wait, which shows that the stop alone ends the task.
        m_world->fake.releaseAll();
        QVERIFY(outcome.cancelled);
        QCOMPARE(client->lastSnapshot(), std::optional(staleDay()));
    }
};

QTEST_GUILESS_MAIN(TestSnapshotAssembly)
#include "tst_snapshot_assembly.moc"
