// The fake's endpoints over real HTTP: bearer checks, token renewal, the
// data they serve and change, and ids that arrive percent-encoded.

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/store/BWJWT.h"
#include "FakeHttp.h"
#include "support/FixtureTime.h"
#include "support/TestTokens.h"
#include "tools/fake-service/FakeService.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

#include <algorithm>

using bwfake::FakeService;
using bwfake::Fixture;
using bwfake::MintedSession;
using platform::Instant;

namespace {

// The time the fake's clock shows unless a test moves it: 09:00:00Z on 16 December 2026, which is
// 10:00 in Berlin. capturesPageAndCreate reads exactly this instant back as a created_at, and the
// dates in smallDay are laid out around it.
constexpr double morning = workdayMorningSeconds;

// Turns a JSON literal into a Fixture for tests that need a loadable one. fixtureErrors covers the
// inputs that must fail, and it calls Fixture::fromJson directly because this helper ends the
// program on an error.
Fixture fixtureFrom(const char* json)
{
    QString error;
    std::optional<Fixture> fixture = Fixture::fromJson(QByteArray(json), &error);
    // qFatal does not return, so the dereference below is reached only when the optional holds a
    // value.
    if (!fixture)
        qFatal("test fixture does not load: %s", qPrintable(error));
    return *fixture;
}

// The tests assert exact ids, order and counts from this data, so a record added here changes
// expected values further down. Berlin is at +01:00 in December, so 23:00Z is local midnight. Task
// "a" sits beside "a/b" to expose an id cut at its slash, and the two tasks completed from the
// start carry "done" in their ids, which encodedIdsAreOneSegment relies on. Review items and inbox
// items mostly omit their status, which the list tests expect to count as pending and active.
const char* smallDay = R"({
  "users": [{"id": "u1", "full_name": "Ada Example", "display_name": "Ada", "timezone": "Europe/Berlin"}],
  "projects": [{"id": "p1", "name": "One"}, {"id": "p2", "name": "Two"}, {"id": "p3", "name": "Unused"}],
  "tasks": [
    {"id": "late", "title": "Late", "due_date": "2026-12-15", "status": "pending", "project_id": "p1"},
    {"id": "late-done", "title": "Late but done", "due_date": "2026-12-14", "status": "completed", "completed_at": "2026-12-14T10:00:00Z"},
    {"id": "today-open", "title": "Today", "due_date": "2026-12-16", "due_time": "14:00", "status": "pending", "project_id": "p2"},
    {"id": "today-done", "title": "Today, done", "due_date": "2026-12-16", "status": "completed", "completed_at": "2026-12-16T08:00:00Z"},
    {"id": "friday", "title": "Friday", "due_date": "2026-12-18", "status": "pending", "project_id": "p3"},
    {"id": "next-year", "title": "Next year", "due_date": "2027-01-08", "status": "pending"},
    {"id": "a/b", "title": "Slash", "due_date": "2026-12-16", "status": "pending"},
    {"id": "what?", "title": "Question", "due_date": "2026-12-16", "status": "pending"},
    {"id": "c#1", "title": "Hash", "due_date": "2026-12-16", "status": "pending"},
    {"id": "a", "title": "Prefix of a/b", "due_date": "2026-12-16", "status": "pending"}
  ],
  "events": [
    {"id": "ev/1?x#y", "title": "Encoded id", "start_time": "2026-12-16T10:00:00+01:00", "end_time": "2026-12-16T11:00:00+01:00"},
    {"id": "ends-at-start", "title": "Over before", "start_time": "2026-12-15T22:00:00Z", "end_time": "2026-12-15T23:00:00Z"},
    {"id": "no-end", "title": "No end", "start_time": "2026-12-17T22:50:00Z"},
    {"id": "after", "title": "Starts at the end", "start_time": "2026-12-17T23:00:00Z", "end_time": "2026-12-17T23:30:00Z"}
  ],
  "preps": {"ev/1?x#y": {"attendees": ["Ada"], "related_tasks": [], "related_captures": []}},
  "review_items": [
    {"id": "r1", "suggestion_type": "task_completion_review"},
    {"id": "r/2", "suggestion_type": "task_update_review", "review_status": "pending"},
    {"id": "r3", "suggestion_type": "email_task"},
    {"id": "r-old", "review_status": "accepted"}
  ],
  "inbox": [
    {"id": "i1", "received_at": "2026-12-16T08:01:00Z", "placement": "focus", "is_read": false},
    {"id": "i2", "received_at": "2026-12-16T08:02:00.250Z", "placement": "other", "is_read": true},
    {"id": "i3", "received_at": "2026-12-16T09:03:00+01:00", "placement": "focus", "is_read": true},
    {"id": "i4", "received_at": "2026-12-16T08:04:00Z", "placement": "other", "is_read": false},
    {"id": "i5", "received_at": "2026-12-16T08:05:00Z", "placement": "other", "is_read": false},
    {"id": "i6", "received_at": "2026-12-16T08:06:00Z", "placement": "focus", "is_read": false},
    {"id": "i7", "received_at": "2026-12-16T08:07:00Z", "placement": "other", "is_read": false},
    {"id": "archived", "received_at": "2026-12-16T08:08:00Z", "placement": "focus", "status": "archived"}
  ],
  "captures": [
    {"id": "c1", "type": "text", "created_at": "2026-12-16T01:00:00Z", "source_platform": "web", "content": "one"},
    {"id": "c2", "type": "voice", "created_at": "2026-12-16T03:00:00Z", "source_platform": "mobile_ios", "content": "two"},
    {"id": "c3", "type": "email", "created_at": "2026-12-16T02:00:00Z", "source_platform": "gmail", "content": "three"}
  ],
  "preferences": {"quick_capture_default_mode": "audio", "quick_capture_audio_auto_start": true},
  "unavailable_sources": ["outlook_calendar"]
})";

// Keeps the array's order, so comparing the result checks sorting as well as membership. A record
// without a string id yields an empty string instead of being skipped, so it still shows up as a
// mismatch.
QStringList idsOf(const QJsonArray& records)
{
    QStringList ids;
    for (const QJsonValue& record : records)
        ids.append(record.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

// Reads the fake's own state instead of asking over HTTP, so a test can check what a request
// really changed. The id must exist in the fixture, because the index found goes straight into
// at().
QJsonObject taskIn(const FakeService& fake, const QString& id)
{
    const Fixture now = fake.fixture();
    return now.tasks.at(bwfake::indexOfId(now.tasks, id));
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so a row that
// completes a task or decides a review item cannot affect the next one. Tests drive the fake
// through FakeHttp, then judge the reply, a snapshot from fixture(), or the request log. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestFakeServiceRoutes : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeService> fake;
    // Access token for user u1, minted afresh by init() for whichever fake is current. Tests about
    // tokens themselves mint further sessions so that they can also reach the refresh token and
    // the expiry.
    QString token;

private Q_SLOTS:
    // Order matters here: the clock is set before minting because a session's expiry is counted
    // from the fake's clock. If one of these steps fails, Qt Test does not run the test function
    // that follows.
    void init()
    {
        fake = std::make_unique<FakeService>(fixtureFrom(smallDay));
        fake->setNow(morning);
        QVERIFY(fake->start());
        token = fake->mintSession(QStringLiteral("u1")).accessToken;
    }

    // Destroys the fake while no client is left: the FakeHttp objects are locals of the test
    // bodies and have gone out of scope by now.
    void cleanup() { fake.reset(); }

    // Every endpoint but the token renewal refuses a request without a
    // valid bearer token, and serves one with it.
    void everyRouteNeedsBearer_data()
    {
        // The body column does double duty: an empty array means the request is sent with no body
        // at all. okStatus is what the same request must answer once the token is right.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("okStatus");

        QTest::newRow("dashboard") << QByteArray("GET") << QByteArray("/api/tasks/dashboard?date=2026-12-16&paged=1")
                                   << QByteArray() << 200;
        QTest::newRow("completed") << QByteArray("GET") << QByteArray("/api/tasks/completed?limit=50") << QByteArray()
                                   << 200;
        QTest::newRow("range") << QByteArray(
            "GET") << QByteArray("/api/calendar/events/range?end=2026-12-17T23:00:00Z&start=2026-12-15T23:00:00Z")
                               << QByteArray() << 200;
        // The id in this target is "ev/1?x#y" with its slash, question mark and hash escaped,
        // since that is the event that has an entry in "preps".
        QTest::newRow("prep") << QByteArray("GET") << QByteArray("/api/calendar/events/ev%2F1%3Fx%23y/prep")
                              << QByteArray() << 200;
        QTest::newRow("review") << QByteArray("GET") << QByteArray("/api/review/items?limit=100&status=pending")
                                << QByteArray() << 200;
        QTest::newRow("inbox") << QByteArray("GET") << QByteArray("/api/inbox?limit=100&status=active") << QByteArray()
                               << 200;
        QTest::newRow("captures") << QByteArray(
            "GET") << QByteArray("/api/captures?limit=100&offset=0&sort_by=created_at&sort_direction=desc&view=summary")
                                  << QByteArray() << 200;
        QTest::newRow("profile") << QByteArray("GET") << QByteArray("/api/profile") << QByteArray() << 200;
        QTest::newRow("preferences") << QByteArray("GET") << QByteArray("/api/preferences") << QByteArray() << 200;
        QTest::newRow("complete") << QByteArray("PATCH") << QByteArray("/api/tasks/late/complete") << QByteArray()
                                  << 200;
        // The task "late" is still pending in this row, because the "complete" row ran against
        // another fake. Reopening a task that is already open therefore has to answer 200 too.
        QTest::newRow("reopen") << QByteArray("PATCH") << QByteArray("/api/tasks/late/reopen") << QByteArray() << 200;
        // The review and chat rows need a JSON body even where it carries nothing, since an empty
        // body is answered with 400, as decidedReviewItemsLeaveThePendingList checks.
        QTest::newRow("accept") << QByteArray("POST") << QByteArray("/api/review/items/r1/accept")
                                << QByteArray(R"({"edits":null})") << 200;
        QTest::newRow("reject") << QByteArray("POST") << QByteArray("/api/review/items/r1/reject") << QByteArray("{}")
                                << 200;
        QTest::newRow("chat approve") << QByteArray("POST") << QByteArray("/api/chat/v2/approvals/r1/approve")
                                      << QByteArray("{}") << 200;
        QTest::newRow("chat reject") << QByteArray("POST") << QByteArray("/api/chat/v2/approvals/r1/reject")
                                     << QByteArray("{}") << 200;
        // The one row that expects 201, because it creates a record rather than reading or
        // changing one.
        QTest::newRow("capture") << QByteArray("POST") << QByteArray("/api/captures")
                                 << QByteArray(R"({"content":"x","type":"text","status":"pending"})") << 201;
    }

    // Sends the same method, target and body with a series of bad credentials and then with a good
    // one. The credential is the only thing that varies, so a 401 cannot stem from a malformed
    // request.
    void everyRouteNeedsBearer()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(int, okStatus);
        const std::optional<QByteArray> maybeBody = body.isEmpty() ? std::nullopt : std::optional(body);
        FakeHttp http(*fake);

        const MintedSession session = fake->mintSession(QStringLiteral("u1"));
        // Names a real user and an expiry far past the fake's clock, so neither of those can be
        // the reason for refusing it. Plausible claims are not enough: the token has to come from
        // this fake.
        const QString foreign = unsignedToken(R"({"sub":"u1","exp":4102444800})", QString());
        const QList<std::pair<const char*, QString>> refused{
            {"no token", QString()},
            {"expired", fake->mintExpiredAccessToken(QStringLiteral("u1"))},
            {"not minted here", foreign},
            {"refresh token as bearer", session.refreshToken},
        };
        // The label is passed as the failure message, so a failing row tells which of the four
        // credentials got through.
        for (const auto& [what, bad] : refused)
            QVERIFY2(http.send(method, target, bad, maybeBody).status == 401, what);
        // Here the access token is valid but the scheme is Basic instead of Bearer. The token
        // argument stays empty so that the handwritten header is what carries the credential.
        QCOMPARE(http.send(method, target, QString(), maybeBody,
                           {{"Authorization", "Basic " + session.accessToken.toStdString()}})
                     .status,
                 401);

        // Runs last, as the control for the refusals above. It also shows that presenting the
        // session's refresh token as a bearer did not use up or cancel its access token.
        QCOMPARE(http.send(method, target, session.accessToken, maybeBody).status, okStatus);
    }

    void tokensExpireByTheFakesClock()
    {
        // The lifetime has to be set before minting, because the expiry is fixed into the session
        // at that moment: morning + 600 here.
        fake->setAccessTokenLifetime(600);
        const MintedSession session = fake->mintSession(QStringLiteral("u1"));
        QCOMPARE(session.expiresAt.secondsSince1970(), morning + 600);

        // The client reads the claims without verifying them.
        const std::optional<BWJWT::Claims> claims = BWJWT::decode(session.accessToken);
        // Guards the dereferences below, since QVERIFY leaves the function when decoding gave
        // nothing.
        QVERIFY(claims);
        QCOMPARE(claims->subject, std::optional(QStringLiteral("u1")));
        QCOMPARE(claims->expiresAt, std::optional(Instant::fromSecondsSince1970(morning + 600)));
        // A JWT is three base64url parts without "=" padding, joined by two dots. The client's
        // decoder is given tokens in that form, so the fake has to mint them so.
        QVERIFY(!session.accessToken.contains(QLatin1Char('=')));
        QCOMPARE(session.accessToken.count(QLatin1Char('.')), 2);
        // Same user, same clock reading, same lifetime, yet the tokens must differ. Subject and
        // expiry alone would give two identical strings.
        QVERIFY(fake->mintSession(QStringLiteral("u1")).accessToken != session.accessToken);

        FakeHttp http(*fake);
        // The expiry instant itself is already too late: at 599 seconds the token works, at 600 it
        // is refused.
        fake->setNow(morning + 599);
        QCOMPARE(http.get("/api/profile", session.accessToken).status, 200);
        fake->setNow(morning + 600);
        QCOMPARE(http.get("/api/profile", session.accessToken).status, 401);

        // Turning the clock back makes the same token valid again, so expiry is judged per request
        // and not remembered. It also ensures that the 401 after invalidateAllTokens() comes from
        // that call and not from the clock.
        fake->setNow(morning);
        QCOMPARE(http.get("/api/profile", session.accessToken).status, 200);
        fake->invalidateAllTokens();
        QCOMPARE(http.get("/api/profile", session.accessToken).status, 401);
    }

    // Follows a chain of renewals: the first refresh token buys a second pair, and the second
    // refresh token buys a third. Each refresh token is then offered again to show that it has
    // been used up.
    void refreshRotatesTheRefreshToken()
    {
        const MintedSession first = fake->mintSession(QStringLiteral("u1"));
        FakeHttp http(*fake);
        // Sends no bearer token, because a client renews when its access token may no longer work.
        // The refresh token in the body is the whole credential.
        const auto refresh = [&](const QString& refreshToken) {
            return http.send("POST", "/api/auth/refresh", QString(),
                             QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), refreshToken}})
                                 .toJson(QJsonDocument::Compact));
        };

        const HttpReply renewed = refresh(first.refreshToken);
        QCOMPARE(renewed.status, 200);
        const QString access = renewed.json().value(QStringLiteral("access_token")).toString();
        const QString next = renewed.json().value(QStringLiteral("refresh_token")).toString();
        QCOMPARE(renewed.json().value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("u1"));
        // Both tokens are replaced, not just the access token, so a client that keeps its old
        // refresh token is locked out at its next renewal.
        QVERIFY(!access.isEmpty() && access != first.accessToken);
        QVERIFY(!next.isEmpty() && next != first.refreshToken);
        QCOMPARE(BWJWT::decode(access)->subject, std::optional(QStringLiteral("u1")));
        QCOMPARE(http.get("/api/profile", access).status, 200);

        // The old refresh token is spent; the new one works exactly once.
        QCOMPARE(refresh(first.refreshToken).status, 401);
        QCOMPARE(refresh(next).status, 200);
        QCOMPARE(refresh(next).status, 401);
        QCOMPARE(refresh(QStringLiteral("rt_never_minted")).status, 401);

        // Separates two kinds of failure: a body that is not JSON, or whose refresh_token is not a
        // string, gets 400, while a well-formed but unknown or spent token gets 401.
        QCOMPARE(http.send("POST", "/api/auth/refresh", QString(), QByteArray("not json")).status, 400);
        QCOMPARE(http.send("POST", "/api/auth/refresh", QString(), QByteArray(R"({"refresh_token":7})")).status, 400);
    }

    void dashboardBucketsTasksByDay()
    {
        FakeHttp http(*fake);
        const HttpReply reply = http.get("/api/tasks/dashboard?date=2026-12-16&paged=1", token);
        QCOMPARE(reply.status, 200);
        const QJsonObject page = reply.json();
        // "late-done" was due even earlier than "late" but is missing here, because a completed
        // task is not overdue.
        QCOMPARE(idsOf(page.value(QStringLiteral("overdue")).toArray()), QStringList{QStringLiteral("late")});
        // Unlike the overdue list, today's list keeps completed tasks, and it follows the order of
        // the fixture.
        QCOMPARE(idsOf(page.value(QStringLiteral("today")).toArray()),
                 (QStringList{QStringLiteral("today-open"), QStringLiteral("today-done"), QStringLiteral("a/b"),
                              QStringLiteral("what?"), QStringLiteral("c#1"), QStringLiteral("a")}));
        // Counts cover open tasks only. Today lists six tasks but counts 5, as "today-done" is
        // left out; "friday" is the 1 for this week and "next-year" the 1 for later, so the total
        // is 1 + 5 + 1 + 1 = 8.
        const QJsonObject counts = page.value(QStringLiteral("counts")).toObject();
        QCOMPARE(counts.value(QStringLiteral("overdue")).toInt(), 1);
        QCOMPARE(counts.value(QStringLiteral("today")).toInt(), 5);
        QCOMPARE(counts.value(QStringLiteral("this_week")).toInt(), 1);
        QCOMPARE(counts.value(QStringLiteral("later")).toInt(), 1);
        QCOMPARE(counts.value(QStringLiteral("total")).toInt(), 8);
        // "totals" counts the whole fixture, completed tasks included: the 8 open ones plus
        // "late-done" and "today-done" make 10. Project p3 is absent from the facets below because
        // its one task, "friday", is counted but is in neither the overdue nor the today list.
        QCOMPARE(page.value(QStringLiteral("totals")).toObject().value(QStringLiteral("total")).toInt(), 10);
        // Only the projects of listed tasks.
        QCOMPARE(idsOf(page.value(QStringLiteral("facets")).toObject().value(QStringLiteral("projects")).toArray()),
                 (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));

        // A date in another format and a missing date are both refused; the fake does not fall
        // back to the day on its clock.
        QCOMPARE(http.get("/api/tasks/dashboard?date=16.12.2026", token).status, 400);
        QCOMPARE(http.get("/api/tasks/dashboard", token).status, 400);
    }

    void completedTaskShowsInNextDashboard()
    {
        FakeHttp http(*fake);
        // Fetches the dashboard anew on each call, so it sees the effect of the request just made.
        // A task that is not listed comes back as an empty object, whose missing status then fails
        // the comparisons.
        const auto todayEntry = [&](const QString& id) {
            const QJsonArray today = http.get("/api/tasks/dashboard?date=2026-12-16&paged=1", token)
                                         .json()
                                         .value(QStringLiteral("today"))
                                         .toArray();
            for (const QJsonValue& task : today) {
                if (task.toObject().value(QStringLiteral("id")).toString() == id)
                    return task.toObject();
            }
            return QJsonObject();
        };

        // 125.75 seconds past 09:00:00 is 09:02:05.75, and the stamp expected below is 09:02:05Z:
        // the fraction is dropped, not rounded up.
        fake->setNow(morning + 125.75);
        QCOMPARE(http.send("PATCH", "/api/tasks/today-open/complete", token).status, 200);
        QJsonObject task = todayEntry(QStringLiteral("today-open"));
        QCOMPARE(task.value(QStringLiteral("status")).toString(), QStringLiteral("completed"));
        QCOMPARE(task.value(QStringLiteral("completed_at")).toString(), QStringLiteral("2026-12-16T09:02:05Z"));
        const QJsonObject completed = http.get("/api/tasks/completed?limit=50", token).json();
        // The most recent completion comes first: 09:02:05 today, ahead of "today-done" at 08:00
        // and "late-done" two days before. Those three are the total of 3.
        QCOMPARE(idsOf(completed.value(QStringLiteral("tasks")).toArray()).first(), QStringLiteral("today-open"));
        QCOMPARE(completed.value(QStringLiteral("total")).toInt(), 3);

        QCOMPARE(http.send("PATCH", "/api/tasks/today-open/reopen", token).status, 200);
        task = todayEntry(QStringLiteral("today-open"));
        // Reopening must leave completed_at as an explicit null. For a missing member QJsonValue
        // reports undefined, and isNull() is false for that, so removing the key would fail here.
        QVERIFY(task.value(QStringLiteral("status")).toString() != QLatin1String("completed"));
        QVERIFY(task.value(QStringLiteral("completed_at")).isNull());

        // A done overdue task leaves the overdue list.
        QCOMPARE(http.send("PATCH", "/api/tasks/late/complete", token).status, 200);
        const QJsonObject page = http.get("/api/tasks/dashboard?date=2026-12-16&paged=1", token).json();
        QVERIFY(page.value(QStringLiteral("overdue")).toArray().isEmpty());
        QCOMPARE(page.value(QStringLiteral("counts")).toObject().value(QStringLiteral("overdue")).toInt(), 0);

        QCOMPARE(http.send("PATCH", "/api/tasks/nope/complete", token).status, 404);
    }

    // Ids travel as one percent-encoded segment and are matched on the raw
    // target, so "/", "?" and "#" inside an id reach the right record.
    void encodedIdsAreOneSegment_data()
    {
        // The segment column holds the bytes as sent, the id column the record they must reach
        // once decoded.
        QTest::addColumn<QByteArray>("segment");
        QTest::addColumn<QString>("id");
        QTest::newRow("slash") << QByteArray("a%2Fb") << QStringLiteral("a/b");
        QTest::newRow("slash, lower-case escape") << QByteArray("a%2fb") << QStringLiteral("a/b");
        QTest::newRow("question mark") << QByteArray("what%3F") << QStringLiteral("what?");
        QTest::newRow("hash") << QByteArray("c%231") << QStringLiteral("c#1");
        // Pairs with the "a/b" rows: completing "a" must leave "a/b" alone, and the other way
        // round.
        QTest::newRow("plain") << QByteArray("a") << QStringLiteral("a");
    }

    void encodedIdsAreOneSegment()
    {
        QFETCH(QByteArray, segment);
        QFETCH(QString, id);
        FakeHttp http(*fake);

        QCOMPARE(http.send("PATCH", "/api/tasks/" + segment + "/complete", token).status, 200);
        const Fixture after = fake->fixture();
        // Goes through all tasks, not just the target, so an escape that resolved to the wrong
        // record, such as "a" instead of "a/b", is caught as well.
        for (const QJsonObject& task : after.tasks) {
            const bool done = task.value(QStringLiteral("status")).toString() == QLatin1String("completed");
            // Tasks that were completed before the request are recognised by "done" in their id. A
            // completed task added to smallDay under another kind of id would fail this check.
            const bool wasDone = task.value(QStringLiteral("id")).toString().contains(QLatin1String("done"));
            QCOMPARE(done, wasDone || task.value(QStringLiteral("id")).toString() == id);
        }
        // The log keeps the target exactly as it was sent, escapes included, while its segments
        // are decoded. The id sits at index 1, after "tasks", so the leading "api" is not part of
        // the list.
        QCOMPARE(fake->requests().last().target, "/api/tasks/" + segment + "/complete");
        QCOMPARE(fake->requests().last().segments.at(1), id);
    }

    // The counterpart of encodedIdsAreOneSegment: with a bare slash the path has one segment too
    // many and matches no route. The status of "a" is checked too, in case the path was matched by
    // its beginning.
    void unencodedSlashAddsASegment()
    {
        FakeHttp http(*fake);
        QCOMPARE(http.send("PATCH", "/api/tasks/a/b/complete", token).status, 404);
        QVERIFY(taskIn(*fake, QStringLiteral("a")).value(QStringLiteral("status")).toString()
                != QLatin1String("completed"));

        // The same id works when escaped, and its single attendee shows that the prep was looked
        // up under the decoded id.
        const HttpReply prep = http.get("/api/calendar/events/ev%2F1%3Fx%23y/prep", token);
        QCOMPARE(prep.status, 200);
        QCOMPARE(
            prep.json().value(QStringLiteral("prep")).toObject().value(QStringLiteral("attendees")).toArray().size(),
            1);
        // This event exists but has no entry in "preps", so having an event is not enough for a
        // 200.
        QCOMPARE(http.get("/api/calendar/events/ends-at-start/prep", token).status, 404);
        QCOMPARE(http.get("/api/calendar/events/ev/1/prep", token).status, 404);
    }

    void eventsOverlappingTheRange()
    {
        FakeHttp http(*fake);
        // The range spans 16 and 17 December in Berlin time. "ends-at-start" ends at exactly
        // 23:00Z, where the range begins, and "after" starts at exactly 23:00Z, where it ends, so
        // an event that merely meets a boundary is left out.
        const HttpReply reply =
            http.get("/api/calendar/events/range?end=2026-12-17T23:00:00Z&start=2026-12-15T23:00:00Z", token);
        QCOMPARE(reply.status, 200);
        // "no-end" counts as half an hour long; the others touch the range
        // only at its ends.
        QCOMPARE(idsOf(reply.json().value(QStringLiteral("events")).toArray()),
                 (QStringList{QStringLiteral("ev/1?x#y"), QStringLiteral("no-end")}));
        QCOMPARE(reply.json().value(QStringLiteral("unavailable_sources")).toArray(),
                 QJsonArray{QStringLiteral("outlook_calendar")});

        // A start without a zone is ambiguous and is refused, as is a range whose end lies before
        // its start.
        QCOMPARE(
            http.get("/api/calendar/events/range?start=2026-12-15T23:00:00&end=2026-12-17T23:00:00Z", token).status,
            400);
        QCOMPARE(
            http.get("/api/calendar/events/range?start=2026-12-17T23:00:00Z&end=2026-12-15T23:00:00Z", token).status,
            400);
    }

    void decidedReviewItemsLeaveThePendingList_data()
    {
        // Two families of routes, review and chat approvals, act on the same items. The decision
        // column holds the stored status, so "approve" and "accept" must both end up as
        // "accepted".
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("decision");
        QTest::newRow("accept") << QByteArray("/api/review/items/r%2F2/accept") << QByteArray(R"({"edits":null})")
                                << QStringLiteral("accepted");
        QTest::newRow("reject") << QByteArray("/api/review/items/r%2F2/reject") << QByteArray("{}")
                                << QStringLiteral("rejected");
        QTest::newRow("chat approve") << QByteArray("/api/chat/v2/approvals/r%2F2/approve") << QByteArray("{}")
                                      << QStringLiteral("accepted");
        QTest::newRow("chat reject") << QByteArray("/api/chat/v2/approvals/r%2F2/reject") << QByteArray("{}")
                                     << QStringLiteral("rejected");
    }

    void decidedReviewItemsLeaveThePendingList()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, decision);
        FakeHttp http(*fake);
        // Asks the server again on each call, so the same expression serves for the list before
        // and after the decision.
        const auto pending = [&] {
            return idsOf(http.get("/api/review/items?limit=100&status=pending", token)
                             .json()
                             .value(QStringLiteral("items"))
                             .toArray());
        };
        // r1 and r3 have no review_status at all and are still listed, so a missing status counts
        // as pending. "r-old" is already accepted and stays out.
        QCOMPARE(pending(), (QStringList{QStringLiteral("r1"), QStringLiteral("r/2"), QStringLiteral("r3")}));

        QCOMPARE(http.send("POST", path, token, QByteArray()).status, 400); // a body is required
        QCOMPARE(http.send("POST", path, token, body).status, 200);
        QCOMPARE(pending(), (QStringList{QStringLiteral("r1"), QStringLiteral("r3")}));
        const Fixture after = fake->fixture();
        // The decided item is not deleted: it keeps its place at index 1 of the fixture and only
        // drops out of the pending list.
        QCOMPARE(after.reviewItems.at(1).value(QStringLiteral("review_status")).toString(), decision);

        // replace() edits in place, so it works on a copy and leaves the row's path as it was.
        QCOMPARE(http.send("POST", QByteArray(path).replace("r%2F2", "missing"), token, body).status, 404);
    }

    // Walks the inbox as a client would, passing each next_cursor back until has_more is false.
    // Seven active items at three per page make pages of 3, 3 and 1.
    void inboxPagesWithACursor()
    {
        FakeHttp http(*fake);
        QStringList seen;
        QByteArray target = "/api/inbox?limit=3&status=active";
        QList<bool> hasMore;
        // Three pages are expected; the limit of four ends the loop even if the cursor never runs
        // out, and the comparison of hasMore then fails instead of the test hanging.
        for (int page = 0; page < 4; ++page) {
            const HttpReply reply = http.get(target, token);
            QCOMPARE(reply.status, 200);
            const QJsonObject list = reply.json();
            seen += idsOf(list.value(QStringLiteral("items")).toArray());
            // The counts describe the whole active inbox and stay the same on every page: i1, i3
            // and i6 are focus, the other four are not. The archived item is a focus one too but
            // is not counted.
            QCOMPARE(list.value(QStringLiteral("view_counts")).toObject(),
                     (QJsonObject{{QStringLiteral("focus"), 3}, {QStringLiteral("other"), 4}}));
            hasMore.append(list.value(QStringLiteral("has_more")).toBool());
            if (!hasMore.last()) {
                QVERIFY(list.value(QStringLiteral("next_cursor")).isNull());
                break;
            }
            const QString cursor = list.value(QStringLiteral("next_cursor")).toString();
            QVERIFY(!cursor.isEmpty());
            // The cursor is opaque text to a client, so it is escaped in case it holds characters
            // that mean something in a query.
            target = "/api/inbox?cursor=" + QUrl::toPercentEncoding(cursor) + "&limit=3&status=active";
        }
        QCOMPARE(hasMore, (QList<bool>{true, true, false}));
        // Newest first across pages (i3 is 08:03Z written as +01:00), the
        // archived item left out.
        QCOMPARE(seen,
                 (QStringList{QStringLiteral("i7"), QStringLiteral("i6"), QStringLiteral("i5"), QStringLiteral("i4"),
                              QStringLiteral("i3"), QStringLiteral("i2"), QStringLiteral("i1")}));

        // A cursor that was not taken from a reply is refused, instead of quietly starting again
        // at the first page.
        QCOMPARE(http.get("/api/inbox?cursor=bm90LWEtY3Vyc29y&limit=3", token).status, 400);
    }

    void capturesPageAndCreate()
    {
        FakeHttp http(*fake);
        const QByteArray first = "/api/captures?limit=2&offset=0&sort_by=created_at&sort_direction=desc&view=summary";
        QJsonObject page = http.get(first, token).json();
        // Sorted by created_at, newest first: c2 at 03:00, c3 at 02:00, then c1 at 01:00 on the
        // second page. The fixture lists them in another order, so this cannot pass by accident.
        QCOMPARE(idsOf(page.value(QStringLiteral("data")).toArray()),
                 (QStringList{QStringLiteral("c2"), QStringLiteral("c3")}));
        // QJsonObject::keys() returns names in sorted order, hence the alphabetical list. The
        // summary view must leave out the content.
        QCOMPARE(page.value(QStringLiteral("data")).toArray().at(0).toObject().keys(),
                 (QStringList{QStringLiteral("created_at"), QStringLiteral("id"), QStringLiteral("source_platform"),
                              QStringLiteral("type")}));
        QCOMPARE(page.value(QStringLiteral("pagination")).toObject().value(QStringLiteral("total")).toInt(), 3);
        QCOMPARE(page.value(QStringLiteral("pagination")).toObject().value(QStringLiteral("has_more")).toBool(), true);
        page = http.get("/api/captures?limit=2&offset=2&sort_by=created_at&sort_direction=desc&view=summary", token)
                   .json();
        QCOMPARE(idsOf(page.value(QStringLiteral("data")).toArray()), QStringList{QStringLiteral("c1")});
        QCOMPARE(page.value(QStringLiteral("pagination")).toObject().value(QStringLiteral("has_more")).toBool(), false);

        // The "extra" member is there to show that members the fake has no use for are kept and
        // returned with the capture.
        const QByteArray body = R"({"content":"Buy milk","type":"text","status":"pending","extra":{"kept":[1,2]}})";
        const HttpReply created = http.send("POST", "/api/captures", token, body);
        QCOMPARE(created.status, 201);
        const QJsonObject capture = created.json();
        QVERIFY(!capture.value(QStringLiteral("id")).toString().isEmpty());
        QCOMPARE(capture.value(QStringLiteral("created_at")).toString(), QStringLiteral("2026-12-16T09:00:00Z"));
        QCOMPARE(capture.value(QStringLiteral("extra")).toObject().value(QStringLiteral("kept")).toArray().size(), 2);
        QCOMPARE(capture.value(QStringLiteral("content")).toString(), QStringLiteral("Buy milk"));
        // The new capture is stamped 09:00, later than the fixture's latest at 03:00, so it has to
        // head the first page.
        page = http.get(first, token).json();
        QCOMPARE(idsOf(page.value(QStringLiteral("data")).toArray()).first(),
                 capture.value(QStringLiteral("id")).toString());
        QCOMPARE(page.value(QStringLiteral("pagination")).toObject().value(QStringLiteral("total")).toInt(), 4);

        // The body is valid JSON but an array, and a capture has to be an object.
        QCOMPARE(http.send("POST", "/api/captures", token, QByteArray("[1]")).status, 400);
    }

    // The largest capture the client lets a user send (the most attachments,
    // together exactly at the size limit, with long names and a long text)
    // is taken; a body far beyond it is refused.
    void takesTheLargestCaptureTheClientSends()
    {
        QList<CaptureAttachment> attachments;
        // Integer division may leave a remainder, which the last attachment takes so that the
        // sizes add up to exactly the maximum. Splitting 10 bytes over 3 attachments, for example,
        // gives 3, 3 and 4.
        const qint64 each = QuickCaptureModel::maxAttachmentBytes / QuickCaptureModel::maxAttachments;
        for (qsizetype i = 0; i < QuickCaptureModel::maxAttachments; ++i) {
            const qint64 size = i + 1 < QuickCaptureModel::maxAttachments
                                    ? each
                                    : QuickCaptureModel::maxAttachmentBytes - each * (QuickCaptureModel::maxAttachments - 1);
            // 251 letters plus ".jpg" make a file name of 255 characters.
            attachments.append(CaptureAttachment::upload(QString(251, u'p') + QStringLiteral(".jpg"),
                                                         QByteArray(size, char(0xff))));
        }
        const std::optional<QByteArray> encoded = CaptureSender::encodeBody(QString(65536, u't'), attachments);
        QVERIFY(encoded);
        const QByteArray body = *encoded;
        // Base64 turns 3 bytes into 4, so the attachments alone take at least 4/3 of their size.
        // This confirms that the body really carries them before the 201 below is taken as proof.
        QVERIFY2(body.size() > QuickCaptureModel::maxAttachmentBytes * 4 / 3, QByteArray::number(body.size()));

        FakeHttp http(fake->port(), "127.0.0.1", 60);
        QCOMPARE(http.send("POST", "/api/captures", token, body).status, 201);
        // 64 MiB of blanks is not JSON either, so answering 413 rather than 400 shows that the
        // size is what decides.
        QCOMPARE(http.send("POST", "/api/captures", token, QByteArray(64 * 1024 * 1024, ' ')).status, 413);
    }

    void profileOfTheTokensUser()
    {
        FakeHttp http(*fake);
        QCOMPARE(http.get("/api/profile", token).json().value(QStringLiteral("full_name")).toString(),
                 QStringLiteral("Ada Example"));
        // A session can be minted for a user the fixture does not have. Its token passes the
        // bearer check, and the 404 then says that there is no such profile.
        QCOMPARE(http.get("/api/profile", fake->mintSession(QStringLiteral("ghost")).accessToken).status, 404);
        QCOMPARE(
            http.get("/api/preferences", token).json().value(QStringLiteral("quick_capture_default_mode")).toString(),
            QStringLiteral("audio"));
        // An unknown path gives 404, while a known path with a method it does not support gives
        // 405.
        QCOMPARE(http.get("/api/nowhere", token).status, 404);
        QCOMPARE(http.send("DELETE", "/api/profile", token).status, 405);
    }

    void fixtureErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A fragment of the expected error, matched with contains(), so the wording around it may
        // change. Indexes in the messages count from zero: "captures[1]" is the second record.
        QTest::addColumn<QString>("message");
        QTest::newRow("not an object") << QByteArray("[]") << QStringLiteral("must be a JSON object");
        // Unknown top-level members are errors, so a misspelt name cannot silently load as a
        // fixture without tasks.
        QTest::newRow("misspelt member") << QByteArray(R"({"task":[]})") << QStringLiteral("unknown member \"task\"");
        QTest::newRow("record without id")
            << QByteArray(R"({"tasks":[{"title":"x"}]})") << QStringLiteral("tasks[0] needs");
        QTest::newRow("repeated id") << QByteArray(
            R"({"captures":[{"id":"c","created_at":"2026-01-01T00:00:00Z"},{"id":"c","created_at":"2026-01-01T00:00:00Z"}]})")
                                     << QStringLiteral("captures[1] repeats");
        QTest::newRow("event without zone")
            << QByteArray(R"({"events":[{"id":"e","start_time":"2026-01-01T10:00:00"}]})")
            << QStringLiteral("events[0] needs \"start_time\"");
        QTest::newRow("bad due date") << QByteArray(R"({"tasks":[{"id":"t","due_date":"tomorrow"}]})")
                                      << QStringLiteral("tasks[0] has a due_date");
        QTest::newRow("preps not keyed") << QByteArray(R"({"preps":[]})")
                                         << QStringLiteral("\"preps\" must be an object");
    }

    void fixtureErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QString error;
        // A failed load has to do both: return an empty optional and fill in the error text.
        QVERIFY(!Fixture::fromJson(json, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // Later end-to-end tests rest on the shipped day; these are the facts
    // they can count on when reading it at 10:00 in Berlin.
    void shippedWorkdayFixture()
    {
        // The macro expands to a string literal, which the compiler joins with the file name. The
        // counts below are tied to the contents of workday.json, so an edit there has to be
        // matched here.
        QString error;
        std::optional<Fixture> workday =
            Fixture::fromFile(QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json"), &error);
        QVERIFY2(workday, qPrintable(error));
        // A second fake that runs beside the one init() started. Tokens are accepted only by the
        // fake that minted them, so this test mints its own and does not use the member token.
        FakeService day(*workday);
        day.setNow(morning);
        QVERIFY(day.start());
        const QString access =
            day.mintSession(workday->users.first().value(QStringLiteral("id")).toString()).accessToken;
        FakeHttp http(day);

        const QJsonObject dashboard = http.get("/api/tasks/dashboard?date=2026-12-16&paged=1", access).json();
        QCOMPARE(dashboard.value(QStringLiteral("overdue")).toArray().size(), 3);
        const QJsonArray today = dashboard.value(QStringLiteral("today")).toArray();
        QCOMPARE(today.size(), 8);
        QCOMPARE(std::count_if(today.begin(), today.end(),
                               [](const QJsonValue& t) {
                                   return t.toObject().value(QStringLiteral("status")) == QStringLiteral("completed");
                               }),
                 2);

        const QJsonArray events =
            http.get("/api/calendar/events/range?end=2026-12-17T23:00:00Z&start=2026-12-15T23:00:00Z", access)
                .json()
                .value(QStringLiteral("events"))
                .toArray();
        QStringList links;
        int meetings = 0;
        for (const QJsonValue& event : events) {
            const QJsonObject e = event.toObject();
            // Adds 1 for an event that is not all day. An event without the is_all_day member
            // counts as a meeting, because toBool() gives false for a missing value.
            meetings += !e.value(QStringLiteral("is_all_day")).toBool();
            // A join link may sit in its own member or in the description, so both are gathered
            // before the hosts are looked for.
            links.append(e.value(QStringLiteral("meeting_link")).toString()
                         + e.value(QStringLiteral("description")).toString());
        }
        QCOMPARE(meetings, 4);
        for (const char* host :
             {"zoom.us/j/", "https://meet.google.com/", "https://teams.microsoft.com/l/meetup-join/"})
            QVERIFY2(links.join(QLatin1Char(' ')).contains(QLatin1String(host)), host);
        QCOMPARE(http.get("/api/calendar/events/evt_atlas_sync/prep", access).status, 200);

        const QJsonArray pending = http.get("/api/review/items?limit=100&status=pending", access)
                                       .json()
                                       .value(QStringLiteral("items"))
                                       .toArray();
        QSet<QString> kinds;
        for (const QJsonValue& item : pending)
            kinds.insert(item.toObject().value(QStringLiteral("suggestion_type")).toString());
        // Three pending items and three different kinds mean that no kind occurs twice.
        QCOMPARE(pending.size(), 3);
        QCOMPARE(kinds.size(), 3);

        // Two pages of inbox, the first one entirely after 08:00 local, so a
        // client that walks back to 08:00 reads both.
        const QJsonObject inbox = http.get("/api/inbox?limit=100&status=active", access).json();
        const QJsonArray firstPage = inbox.value(QStringLiteral("items")).toArray();
        QCOMPARE(firstPage.size(), 100);
        // The list is newest first, so if the last item is late enough, the whole page is. The
        // timestamps are compared as text, which follows time order as long as they are all
        // written in UTC; 07:00 UTC is 08:00 in Berlin. Leaving the "Z" off the limit lets a stamp
        // with fractional seconds compare correctly too.
        QVERIFY(firstPage.last().toObject().value(QStringLiteral("received_at")).toString()
                >= QLatin1String("2026-12-16T07:00:00"));
        const QByteArray second = "/api/inbox?cursor="
            + inbox.value(QStringLiteral("next_cursor")).toString().toLatin1() + "&limit=100&status=active";
        const QJsonObject rest = http.get(second, access).json();
        QCOMPARE(rest.value(QStringLiteral("items")).toArray().size(), 30);
        QCOMPARE(rest.value(QStringLiteral("has_more")).toBool(), false);

        // Overnight (since 18:00 local the evening before): six captures,
        // three of them from the phone.
        int overnight = 0, phone = 0;
        // Counts in the loaded fixture itself, not through the captures endpoint. This too
        // compares text, with 17:00Z standing for 18:00 in Berlin.
        for (const QJsonObject& capture : workday->captures) {
            if (capture.value(QStringLiteral("created_at")).toString() >= QLatin1String("2026-12-15T17:00:00Z")) {
                ++overnight;
                phone += capture.value(QStringLiteral("source_platform")) == QStringLiteral("mobile_ios");
            }
        }
        QCOMPARE(overnight, 6);
        QCOMPARE(phone, 3);
        QCOMPARE(http.get("/api/profile", access).json().value(QStringLiteral("timezone")).toString(),
                 QStringLiteral("Europe/Berlin"));
        QCOMPARE(http.get("/api/preferences", access)
                     .json()
                     .value(QStringLiteral("quick_capture_audio_auto_start"))
                     .toBool(),
                 true);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below has to
// stay, since a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestFakeServiceRoutes)
#include "tst_fakeservice_routes.moc"
