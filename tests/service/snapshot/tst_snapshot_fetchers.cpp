/*
 * Runs the client's fetchers against a local fake service and checks both what they return and
 * which requests they sent. Qt Test calls `init` before each test function and each data row, so
 * scripted replies and the request log start afresh in a new `SnapshotWorld`. A test sets its
 * fixture or scripts first, then runs a fetch to its end on the event loop, mostly through
 * `await`, and last reads the value and the recorded requests. Times hang on `workdayMorning` and
 * the client's calendar, not on the clock of the machine.
 */
#include "SnapshotTestSupport.h"
#include "support/RawHttpServer.h"

#include "Brindlewick/service/mapping/BWDates.h"

#include <QTest>

using namespace platform;
using bwfake::Script;

namespace {

// The value stays empty unless the outcome is ok, so a default-constructed T can't pass for an
// answer.
template <typename T>
struct Result {
    Outcome outcome;
    std::optional<T> value;
};

// Blocks on a nested event loop until the task ends. `capture` writes through a pointer to a
// local, which is sound only because `waitFor` returns after the task has finished. T must be
// default-constructible.
template <typename T>
Result<T> await(QCoro::Task<T> task)
{
    Result<T> result;
    T value{};
    result.outcome = QCoro::waitFor(capture(std::move(task), &value));
    if (result.outcome.ok)
        result.value = std::move(value);
    return result;
}

// The smallest fixture the tests start from; those that need tasks, events, review items or
// captures add them to it. The first-name test relies on "Ada Lovelace" giving "Ada".
bwfake::Fixture userOnly()
{
    bwfake::Fixture fixture;
    fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}});
    return fixture;
}

// A meeting of 1800 s, that is 30 minutes, with both times written in UTC. The cast to qint64
// drops fractions of a second. `source` is a QJsonValue so that a test can pass JSON null as well
// as a text.
QJsonObject eventRecord(const char* id, Instant start, const QJsonValue& source)
{
    const QString startText =
        QDateTime::fromSecsSinceEpoch(qint64(start.secondsSince1970()), Qt::UTC).toString(Qt::ISODate);
    const QString endText =
        QDateTime::fromSecsSinceEpoch(qint64(start.secondsSince1970()) + 1800, Qt::UTC).toString(Qt::ISODate);
    return QJsonObject{{"id", id},
                       {"title", "Meeting"},
                       {"start_time", startText},
                       {"end_time", endText},
                       {"is_all_day", false},
                       {"source", source}};
}

// `hasMore` and `cursor` are set apart so that a page can promise more and yet give no cursor. The
// ids start at "0" on every page, so two pages from here hold the same ids.
QByteArray inboxPage(int count, bool hasMore, const QJsonValue& cursor)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(
            QJsonObject{{"id", QString::number(i)}, {"received_at", "2026-12-16T09:00:00+01:00"}, {"is_read", false}});
    return QJsonDocument(QJsonObject{{"items", items}, {"has_more", hasMore}, {"next_cursor", cursor}}).toJson();
}

} // namespace

class TestSnapshotFetchers : public QObject {
    Q_OBJECT
    std::unique_ptr<SnapshotWorld> m_world;

    bwfake::FakeService& fake() { return m_world->fake; }

private Q_SLOTS:
    void init()
    {
        m_world = std::make_unique<SnapshotWorld>(userOnly());
        // When this check fails, Qt Test doesn't run the test function, so no test works with a
        // service that didn't start.
        QVERIFY(m_world->started);
    }
    void cleanup() { m_world.reset(); }

    void overdueCountPrefersCountsThenTotalsThenTheList()
    {
        // The three sources disagree on purpose: the list says 0, the counts 3 and the totals 5. A
        // result of 3 shows that the counts win, and that a number sent as text is read. One use
        // only, so that the next script answers the second fetch.
        fake().script("GET", QStringLiteral("tasks/dashboard"),
                      Script{.body = QByteArray(R"({"overdue":[],"counts":{"overdue":"3"},"totals":{"overdue":5}})"),
                             .times = 1});
        auto client = m_world->client();
        QCOMPARE(await(client->fetchTasks(workdayMorning, client->calendar())).value->overdueCount, 3);

        // Neither counts nor totals here, so the list decides. It has two entries, but the one
        // without an id is not counted, which leaves 1. The same client asks again at the same
        // instant, so a cached first reply would show up as 3.
        fake().script(
            "GET", QStringLiteral("tasks/dashboard"),
            Script{.body = QByteArray(R"({"overdue":[{"id":"a","title":"x"},{"title":"no id"}]})"), .times = 1});
        QCOMPARE(await(client->fetchTasks(workdayMorning, client->calendar())).value->overdueCount, 1);
    }

    void tasksSurviveAFailedCompletedList()
    {
        fake().setFixture([] {
            bwfake::Fixture fixture = userOnly();
            fixture.tasks = {taskRecord("t1", "2026-12-16")};
            return fixture;
        }());
        // The completed list is an extra: its failure must neither fail the fetch nor drop the
        // task that the dashboard gave.
        fake().script("GET", QStringLiteral("tasks/completed"), Script{.status = 500});
        auto client = m_world->client();
        const auto result = await(client->fetchTasks(workdayMorning, client->calendar()));
        QVERIFY_OK(result.outcome);
        QCOMPARE(result.value->tasks.size(), 1);
        const auto request = fake().requests("GET", QStringLiteral("tasks/dashboard")).constFirst();
        // The date is the calendar's own day, not an instant. Expected queries in these tests list
        // their parameters by name in alphabetical order, and the comparison is exact.
        QCOMPARE(request.rawQuery(), QByteArray("date=2026-12-16&paged=1"));
    }

    void failedDashboardStopsTheCompletedRequest()
    {
        fake().script("GET", QStringLiteral("tasks/dashboard"), Script{.status = 503});
        // This reply is held back and nothing in the test releases it, so the fetch has to report
        // the dashboard's 503 without waiting for the completed list.
        fake().script("GET", QStringLiteral("tasks/completed"), Script{.hold = true});
        auto client = m_world->client();
        const auto result = await(client->fetchTasks(workdayMorning, client->calendar()));
        QVERIFY(result.outcome.isError(BWDataError::server(503)));
    }

    void meetingRangeIsTodayAndTomorrowInUTC()
    {
        auto client = m_world->client();
        QVERIFY_OK(await(client->fetchMeetings(workdayMorning, client->calendar())).outcome);
        const auto request = fake().requests("GET", QStringLiteral("calendar/events/range")).constFirst();
        // The calendar is one hour ahead of UTC on these days: local midnight of 16 December is
        // 23:00Z on the 15th. The end is 48 hours later, the midnight after tomorrow.
        QCOMPARE(request.rawQuery(), QByteArray("end=2026-12-17T23:00:00Z&start=2026-12-15T23:00:00Z"));
    }

    // `startsIn` is in seconds from `workdayMorning`. The limit of 12 hours is exclusive: 43199 is
    // asked for, 43200 is not. A meeting that began 600 s ago still runs, as `eventRecord` makes
    // it last 1800 s. A null source is treated like "google_calendar", while "outlook" is not
    // asked for.
    void preparationRules_data()
    {
        QTest::addColumn<double>("startsIn");
        QTest::addColumn<QJsonValue>("source");
        QTest::addColumn<bool>("asked");
        QTest::newRow("43199 s ahead") << 43199.0 << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("exactly 43200 s ahead") << 43200.0 << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("began ten minutes ago") << -600.0 << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("google calendar") << 3600.0 << QJsonValue("google_calendar") << true;
        QTest::newRow("other calendar") << 3600.0 << QJsonValue("outlook") << false;
    }

    void preparationRules()
    {
        QFETCH(double, startsIn);
        QFETCH(QJsonValue, source);
        QFETCH(bool, asked);
        bwfake::Fixture fixture = userOnly();
        // The id holds a slash to test how it is put into the request path; the preparation is
        // stored under the same raw id.
        fixture.events = {eventRecord("e/1", workdayMorning.addingSeconds(startsIn), source)};
        fixture.preps.insert(
            QStringLiteral("e/1"),
            QJsonObject{{"attendees", QJsonArray{"a@example.com"}},
                        {"related_tasks", QJsonArray{QJsonObject{{"id", "t"}, {"title", "Draft the agenda"}}}}});
        fake().setFixture(fixture);
        auto client = m_world->client();
        const auto result = await(client->fetchMeetings(workdayMorning, client->calendar()));
        QVERIFY_OK(result.outcome);
        // The meeting itself is given whether or not its preparation was asked for.
        QVERIFY(result.value->next);
        QCOMPARE(fake().requestCount("GET", QStringLiteral("calendar/events/*/prep")), asked ? 1 : 0);
        if (asked) {
            // The slash has to travel as %2F. Unescaped, it would split the id into two path
            // segments and name another endpoint.
            QCOMPARE(fake().requests("GET", QStringLiteral("calendar/events/*/prep")).constFirst().target,
                     QByteArray("/api/calendar/events/e%2F1/prep"));
            QVERIFY(result.value->next->sourceCount.has_value());
        }
    }

    // Escaping can't help with these ids, since URL rules treat "." and ".." as path steps:
    // "events/../prep" resolves to "prep" beside "events". The fetcher therefore has to skip the
    // request.
    void aDotEventIdAsksForNoPreparation_data()
    {
        QTest::addColumn<QString>("eventID");
        QTest::newRow("..") << QStringLiteral("..");
        QTest::newRow(".") << QStringLiteral(".");
    }

    void aDotEventIdAsksForNoPreparation()
    {
        QFETCH(QString, eventID);
        bwfake::Fixture fixture = userOnly();
        // The temporary from `toLatin1` lives until the end of this full expression, and by then
        // `eventRecord` has copied the id into its JSON object.
        fixture.events = {eventRecord(eventID.toLatin1().constData(), workdayMorning.addingSeconds(3600),
                                      QJsonValue(QJsonValue::Null))};
        fake().setFixture(fixture);
        auto client = m_world->client();
        const auto result = await(client->fetchMeetings(workdayMorning, client->calendar()));
        QVERIFY_OK(result.outcome);
        QCOMPARE(result.value->next->id, eventID);
        // Only the range was asked for: nothing went to another endpoint.
        QCOMPARE(fake().requestCount(), 1);
        QCOMPARE(fake().requestCount("GET", QStringLiteral("calendar/events/range")), 1);
    }

    // An HTTP status, even 404 or 500, counts as the service's answer and is kept, so two fetches
    // ask once. A dropped connection gave no answer, so both fetches ask.
    void preparationFailuresThatPassAreAskedAgain_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection drops (offline)
        QTest::addColumn<int>("requestsOverTwoFetches");
        QTest::newRow("offline") << 0 << 2;
        QTest::newRow("not found") << 404 << 1;
        QTest::newRow("server error") << 500 << 1;
    }

    void preparationFailuresThatPassAreAskedAgain()
    {
        QFETCH(int, status);
        QFETCH(int, requestsOverTwoFetches);
        bwfake::Fixture fixture = userOnly();
        fixture.events = {eventRecord("e1", workdayMorning.addingSeconds(3600), QJsonValue(QJsonValue::Null))};
        fake().setFixture(fixture);
        if (status)
            fake().script("GET", QStringLiteral("calendar/events/*/prep"), Script{.status = status});
        else
            fake().script("GET", QStringLiteral("calendar/events/*/prep"), Script{.drop = true});
        auto client = m_world->client();
        const auto prepRequests = [this] {
            return fake().requestCount("GET", QStringLiteral("calendar/events/*/prep"));
        };
        // Counts fetches that sent at least one request, not the requests. If the first fetch
        // leads to two requests and the second to one, this is 2, not 3.
        int fetchesThatAsked = 0;
        for (int i = 0; i < 2; ++i) {
            const int before = prepRequests();
            const auto result = await(client->fetchMeetings(workdayMorning, client->calendar()));
            QVERIFY_OK(result.outcome);
            // A missing preparation leaves the meetings fetch ok and only this field empty.
            QVERIFY(!result.value->next->sayFirst);
            if (prepRequests() > before)
                ++fetchesThatAsked;
        }
        QCOMPARE(fetchesThatAsked, requestsOverTwoFetches);
        // An answer is asked for once; a dropped connection may be resent by
        // the network layer itself, as often as its connection pool decides.
        if (status)
            QCOMPARE(prepRequests(), requestsOverTwoFetches);
    }

    // A preparation whose reply broke after its headers is no answer: it is
    // asked for again at the next refresh, not cached as absent.
    void aPreparationBrokenAfterItsHeadersIsAskedAgain_data()
    {
        // The kind travels as an int, which Qt Test can store without a metatype of its own, and
        // is cast back where the route is set.
        QTest::addColumn<int>("kind");
        QTest::newRow("cut short") << int(RawHttpServer::Reply::Kind::cutShort);
        QTest::newRow("reset") << int(RawHttpServer::Reply::Kind::resetAfterHeaders);
        QTest::newRow("stalled") << int(RawHttpServer::Reply::Kind::stall);
        QTest::newRow("trickling") << int(RawHttpServer::Reply::Kind::trickle);
    }

    void aPreparationBrokenAfterItsHeadersIsAskedAgain()
    {
        QFETCH(int, kind);
        RawHttpServer server;
        QVERIFY(server.start());
        const QJsonObject event = eventRecord("e1", workdayMorning.addingSeconds(3600), QJsonValue(QJsonValue::Null));
        // The event range is answered in full, so the preparation is the only reply that breaks.
        // `RawHttpServer` takes the place of the fake here, which is why the client below gets its
        // own URL.
        server.route("/api/calendar/events/range",
                     RawHttpServer::Reply{RawHttpServer::Reply::Kind::complete,
                                          QJsonDocument(QJsonObject{{"events", QJsonArray{event}}}).toJson()});
        server.route("/prep", RawHttpServer::Reply{RawHttpServer::Reply::Kind(kind), QByteArrayLiteral(R"({"prep":)")});
        auto client = m_world->client(std::nullopt, QUrl(server.apiUrl()));
        // Set before the first fetch, so that a reply that never completes ends within a second
        // instead of holding up the test for the normal limits.
        client->urlSession()->requestTimeout = std::chrono::milliseconds(300);
        client->urlSession()->resourceTimeout = std::chrono::milliseconds(800);

        QVERIFY_OK(await(client->fetchMeetings(workdayMorning, client->calendar())).outcome);
        // Not compared with an exact number, because the network layer may send a request again by
        // itself. The second fetch only has to raise whatever count the first one left.
        const int asked = server.requestCount("/prep");
        QVERIFY(asked >= 1);
        QVERIFY(!client->cacheForTesting().cachedPrep(QStringLiteral("e1")).hit);
        QVERIFY_OK(await(client->fetchMeetings(workdayMorning, client->calendar())).outcome);
        QVERIFY(server.requestCount("/prep") > asked);
    }

    void approvalsMapTheFirstTwentyPending()
    {
        bwfake::Fixture fixture = userOnly();
        // r0 to r29 are pending and r30 to r34 are accepted.
        for (int i = 0; i < 35; ++i)
            fixture.reviewItems.append(QJsonObject{{"id", QStringLiteral("r%1").arg(i)},
                                                   {"review_status", i < 30 ? "pending" : "accepted"},
                                                   {"suggestion_type", "task_creation"}});
        fake().setFixture(fixture);
        // The fake already filters by status; serve the mixed list as a service might.
        QJsonArray items;
        for (const QJsonObject& item : fixture.reviewItems)
            items.append(item);
        fake().script("GET", QStringLiteral("review/items"),
                      Script{.body = QJsonDocument(QJsonObject{{"items", items}}).toJson()});
        // The temporary client lives until the end of this full expression, and `await` returns
        // only when the fetch is done.
        const auto result = await(m_world->client()->fetchApprovals());
        QCOMPARE(result.value->approvals.size(), 20);
        // The count covers all 30 pending items though only 20 are mapped. The five accepted ones
        // are in neither, so the client filters by status itself and doesn't rely on the query.
        QCOMPARE(result.value->pendingCount, 30);
        QCOMPARE(result.value->approvals.first().id, QStringLiteral("r0"));
        QCOMPARE(fake().requests().constFirst().rawQuery(), QByteArray("limit=100&status=pending"));
    }

    void inboxStopsWithoutACursor()
    {
        // The page claims more but names no cursor. Asking on would fetch the same first page
        // again and count its 3 items twice.
        fake().script("GET", QStringLiteral("inbox"), Script{.body = inboxPage(3, true, QJsonValue::Null)});
        auto client = m_world->client();
        const auto result = await(client->fetchInboxSummary(workdayMorning, client->calendar()));
        QVERIFY_OK(result.outcome);
        QCOMPARE(result.value->newCount, 3);
        QCOMPARE(fake().requestCount("GET", QStringLiteral("inbox")), 1);
    }

    void inboxReadsAtMostThreePages()
    {
        // A script without `times` goes on answering, so every page promises another and only the
        // client's own limit ends the loop. Three pages of 2 items make 6; the repeated ids are
        // not merged.
        fake().script("GET", QStringLiteral("inbox"), Script{.body = inboxPage(2, true, QJsonValue("next"))});
        auto client = m_world->client();
        const auto result = await(client->fetchInboxSummary(workdayMorning, client->calendar()));
        QCOMPARE(result.value->newCount, 6);
        const auto requests = fake().requests("GET", QStringLiteral("inbox"));
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(1).rawQuery(), QByteArray("cursor=next&limit=100&status=active"));
    }

    void aTimeOutOnTheSecondInboxPageKeepsTheFirst()
    {
        fake().script("GET", QStringLiteral("inbox"),
                      Script{.body = inboxPage(4, true, QJsonValue("p2")), .hold = true, .times = 1});
        fake().script("GET", QStringLiteral("inbox"), Script{.hold = true});
        auto client = m_world->client();
        // Declared before the task because the task writes into it, so it has to live longer.
        // `await` won't do here: the test must act while the fetch is still under way.
        BWInboxSummary summary;
        auto pending = capture(client->fetchInboxSummary(workdayMorning, client->calendar()), &summary);
        // The short limit reaches only the second page: the first was sent
        // with the normal one, however slow the machine.
        QTRY_COMPARE(fake().heldCount(), 1);
        client->urlSession()->requestTimeout = std::chrono::milliseconds(300);
        // Lets the first page go with its cursor "p2". The request for the second page then meets
        // the other script, is held, and runs into the short limit.
        QVERIFY(fake().releaseOne());
        const Outcome outcome = QCoro::waitFor(std::move(pending));
        // Frees the second reply, which the service still holds after the client gave up on it.
        fake().releaseAll();
        QVERIFY_OK(outcome);
        QCOMPARE(fake().requestCount("GET", QStringLiteral("inbox")), 2);
        QCOMPARE(summary.newCount, 4);
    }

    // With no earlier page to fall back on, the error is passed on, unlike a time-out on the
    // second page.
    void aFailedFirstInboxPageFails()
    {
        fake().script("GET", QStringLiteral("inbox"), Script{.status = 500});
        auto client = m_world->client();
        QVERIFY(await(client->fetchInboxSummary(workdayMorning, client->calendar()))
                    .outcome.isError(BWDataError::server(500)));
    }

    void overnightCapturesAreCachedPerWindow()
    {
        bwfake::Fixture fixture = userOnly();
        // The window opens at 18:00 on the day before, so c1 at 18:30 counts and c0 at 17:30 does
        // not. They stand newest first, the order that the query asks for.
        fixture.captures = {
            QJsonObject{{"id", "c1"}, {"created_at", "2026-12-15T18:30:00+01:00"}, {"source_platform", "web"}},
            QJsonObject{{"id", "c0"}, {"created_at", "2026-12-15T17:30:00+01:00"}, {"source_platform", "web"}}};
        fake().setFixture(fixture);
        auto client = m_world->client();
        const auto first = await(client->fetchOvernightCaptures(workdayMorning, client->calendar()));
        QVERIFY_OK(first.outcome);
        QCOMPARE(first.value->value().count, 1); // from 18:00 of the day before
        const auto request = fake().requests().constFirst();
        QCOMPARE(request.rawQuery(),
                 QByteArray("limit=100&offset=0&sort_by=created_at&sort_direction=desc&view=summary"));

        // 899 s later is one second inside the 900 s for which a stored result is used, so no
        // further request goes out.
        const auto second =
            await(client->fetchOvernightCaptures(workdayMorning.addingSeconds(899), client->calendar()));
        QCOMPARE(second.value, first.value);
        QCOMPARE(fake().requestCount(), 1);
    }

    void aFailedSecondCapturesPageFailsAndStoresNothing()
    {
        QJsonArray page;
        // A full page, as the fetcher asks for 100 at a time, and all of it inside the window.
        // With `has_more` set, the fetcher goes on to the second page, which fails.
        for (int i = 0; i < 100; ++i)
            page.append(QJsonObject{{"id", QString::number(i)}, {"created_at", "2026-12-16T07:00:00+01:00"}});
        fake().script(
            "GET", QStringLiteral("captures"),
            Script{.body = QJsonDocument(QJsonObject{{"data", page}, {"pagination", QJsonObject{{"has_more", true}}}})
                               .toJson(),
                   .times = 1});
        fake().script("GET", QStringLiteral("captures"), Script{.status = 500, .times = 1});
        auto client = m_world->client();
        QVERIFY(await(client->fetchOvernightCaptures(workdayMorning, client->calendar()))
                    .outcome.isError(BWDataError::server(500)));
        // Looks up the same window with the same 900 s limit as a fetch. A hit would mean that the
        // count of the first page alone had been stored as the whole.
        QVERIFY(!client->cacheForTesting()
                     .cachedOvernight(overnightWindowStart(workdayMorning, client->calendar()), workdayMorning, 900)
                     .hit);
    }

    void capturePreference_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("autoStart");
        QTest::newRow("both") << QByteArray(
            R"({"quick_capture_default_mode":"audio","quick_capture_audio_auto_start":true})")
                              << true << true << true;
        // The mode is compared exactly, so "Audio" is not voice. In the next row the text "true"
        // is not taken for the boolean. Both replies are still ok and give the defaults.
        QTest::newRow("case differs") << QByteArray(R"({"quick_capture_default_mode":"Audio"})") << true << false
                                      << false;
        QTest::newRow("auto start as text")
            << QByteArray(R"({"quick_capture_audio_auto_start":"true"})") << true << false << false;
        QTest::newRow("array") << QByteArray("[1,2]") << true << false << false;
        QTest::newRow("html") << QByteArray("<html></html>") << false << false << false;
        // Read strictly: valid JSON that is not an object is an empty object,
        // invalid JSON is no answer.
        QTest::newRow("null") << QByteArray("null") << true << false << false;
        QTest::newRow("string") << QByteArray(R"("audio")") << true << false << false;
        // An ordinary literal, so \t becomes a real tab, which JSON forbids unescaped inside a
        // string. The bad escape below is a raw literal instead, so that the backslash itself
        // reaches the parser.
        QTest::newRow("raw tab in a string")
            << QByteArray("{\"quick_capture_default_mode\":\"audio\",\"x\":\"a\tb\"}") << false << false << false;
        QTest::newRow("number ending in a point")
            << QByteArray(R"({"quick_capture_default_mode":"audio","x":1.})") << false << false << false;
        QTest::newRow("bad escape") << QByteArray(R"({"quick_capture_default_mode":"audio","x":"\x41"})") << false
                                    << false << false;
    }

    void capturePreference()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(bool, voice);
        QFETCH(bool, autoStart);
        fake().script("GET", QStringLiteral("preferences"), Script{.body = body});
        const auto result = await(m_world->client()->fetchCapturePreference());
        QCOMPARE(result.outcome.ok, ok);
        // A failed fetch has no value to read; the last two columns of such rows are not looked
        // at.
        if (ok)
            QCOMPARE(*result.value, (BWCapturePreference{voice, autoStart}));
    }

    void firstNameIsCachedPerUser()
    {
        auto client = m_world->client();
        // Two optionals are nested: the outer one is empty when the fetch failed, the inner one
        // belongs to the fetcher's own result.
        QCOMPARE(await(client->fetchFirstName(workdayMorning)).value,
                 std::optional(std::optional<QString>(QStringLiteral("Ada"))));
        QCOMPARE(await(client->fetchFirstName(workdayMorning.addingSeconds(100))).value->value(),
                 QStringLiteral("Ada"));
        QCOMPARE(fake().requestCount("GET", QStringLiteral("profile")), 1);
    }
};

// The guiless main gives the tests a QCoreApplication, whose event loop the network and the
// coroutines need, without a display.
QTEST_GUILESS_MAIN(TestSnapshotFetchers)
#include "tst_snapshot_fetchers.moc"
