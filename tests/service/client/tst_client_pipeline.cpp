/*
 * Sends requests through the API client to local servers over real HTTP and checks both what
 * arrives and how the outcome is classified. Most tests script the fake service, run one request
 * and then read the requests it recorded; broken or oversized replies come from a raw server, and
 * redirects from two small HTTP servers. The client and the tests share one session store and one
 * fixed clock, so a test sets up a sign-in state by saving a session before it sends. Outcomes
 * fall into success, a data error such as offline or signed out, and cancelled, which is not an
 * error.
 */
#include "Brindlewick/service/client/PathEncoding.h"
#include "ClientTestSupport.h"
#include "support/RawHttpServer.h"
#include "tools/fake-service/FakeService.h"
#include "tools/fake-service/ListenThread.h"

#include <QTcpServer>
#include <QTest>
#include <httplib.h>

#include <thread>

using namespace platform;
using bwfake::FakeService;
using bwfake::Script;

// The request pipeline against the fake service over real HTTP.
class TestClientPipeline : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeService> m_fake;
    // The clock stands still, so the time left on a session is exactly what the test stored and
    // boundaries can be checked to a tenth of a second.
    std::shared_ptr<FixedClock> m_clock;
    std::shared_ptr<BWMemorySessionStore> m_store;
    bwfake::MintedSession m_minted;

    // The client gets the same store and clock objects as the tests, so changes to the session are
    // visible to it even after it was made. An empty base selects the fake service, which must
    // therefore be running.
    std::shared_ptr<BrindlewickAPI> makeClient(QUrl base = {})
    {
        return std::make_shared<BrindlewickAPI>(base.isEmpty() ? m_fake->apiUrl() : base, makeURLSession(), m_store,
                                                std::nullopt, m_clock);
    }

    // Stores the minted session with an expiry `secondsLeft` from the client's now.
    void storeSession(std::optional<double> secondsLeft)
    {
        BWSession session;
        session.accessToken = m_minted.accessToken;
        session.refreshToken = m_minted.refreshToken;
        session.userID = m_minted.userID;
        // Without a number the expiry stays empty, and a session like that is not renewed ahead of
        // a request.
        if (secondsLeft)
            session.expiresAt = m_clock->now().addingSeconds(*secondsLeft);
        session.updatedAt = m_clock->now();
        m_store->save(session);
    }

private Q_SLOTS:
    // Qt Test calls this before every test and every table row, so request counts start at zero
    // and no script carries over.
    void init()
    {
        m_fake = std::make_unique<FakeService>(smallFixture());
        QVERIFY(m_fake->start());
        m_clock = std::make_shared<FixedClock>(Instant::fromSecondsSince1970(1765900000));
        m_store = std::make_shared<BWMemorySessionStore>();
        m_minted = m_fake->mintSession(QStringLiteral("user-1"));
        // The default session has no expiry, so a test sees a renewal only if it stores an expiry
        // or makes the service answer 401.
        storeSession(std::nullopt);
    }

    void cleanup() { m_fake.reset(); }

    void headersOfABodylessRequest()
    {
        const Outcome outcome = run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        QVERIFY2(outcome.ok, qPrintable(outcome.describe()));
        // The session has no expiry and needs no renewal, so the last request recorded is the one
        // under test.
        const auto request = m_fake->requests().constLast();
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), "Bearer " + m_minted.accessToken.toUtf8());
        // Without a body there is no content to describe, so the header must be absent and not
        // merely empty.
        QVERIFY(!request.hasHeader("Content-Type"));
        QCOMPARE(request.target, QByteArray("/api/profile")); // no "?" without query items
    }

    void headersOfARequestWithABody()
    {
        const Outcome outcome =
            run(makeClient()->performRequest(QStringLiteral("POST"), QStringLiteral("captures"), {},
                                             QJsonObject{{QStringLiteral("content"), QStringLiteral("x")}}));
        QVERIFY2(outcome.ok, qPrintable(outcome.describe()));
        const auto request = m_fake->requests().constLast();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.json().object().value(QStringLiteral("content")).toString(), QStringLiteral("x"));
    }

    void queryItemsAreSortedAndEncoded()
    {
        const BrindlewickAPI::Query query{{QStringLiteral("status"), QStringLiteral("a+b c")},
                                          {QStringLiteral("limit"), QStringLiteral("1&x=2")},
                                          {QStringLiteral("cursor"), QStringLiteral("é/ü")}};
        QVERIFY_OK(run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile"), query)));
        const auto request = m_fake->requests().constLast();
        // Items are ordered by name, not as given. Within a value & and = are escaped, or limit
        // would end at 1 and x would become an item of its own. A plus becomes %2B because form
        // decoding reads a bare + as a blank, and blanks become %20. The slash may stay as it is
        // in a query.
        QCOMPARE(request.rawQuery(), QByteArray("cursor=%C3%A9/%C3%BC&limit=1%26x%3D2&status=a%2Bb%20c"));
        // Decoding on the other side gives back the original text, so the escaping loses nothing.
        QCOMPARE(request.queryItem(QStringLiteral("status")), QStringLiteral("a+b c"));
        QCOMPARE(request.queryItem(QStringLiteral("limit")), QStringLiteral("1&x=2"));
    }

    void identifierIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("slash") << "a/b" << QByteArray("a%2Fb");
        QTest::newRow("question and hash") << "a?b#c" << QByteArray("a%3Fb%23c");
        // The percent sign has to be escaped as well, giving 50%25; left bare, it could be read as
        // the start of an escape.
        QTest::newRow("percent and space") << "50% off" << QByteArray("50%25%20off");
        // These characters are allowed unescaped in a path segment, and the encoder must leave
        // them alone.
        QTest::newRow("path characters stay") << "Ab-1._~!$&'()*+,;=:@" << QByteArray("Ab-1._~!$&'()*+,;=:@");
        QTest::newRow("utf-8") << "ü" << QByteArray("%C3%BC");
    }

    void identifierIsOnePathSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, encoded);
        QCOMPARE(encodePathSegment(id).toLatin1(), encoded);

        // The outcome is not looked at, because this test is about the path that reaches the
        // service and not its answer.
        run(makeClient()->performRequest(QStringLiteral("GET"),
                                         QStringLiteral("calendar/events/") + encodePathSegment(id)
                                             + QStringLiteral("/prep")));
        const auto request = m_fake->requests().constLast();
        // The raw target shows the escapes on the wire, and the segments show them decoded after
        // the path was split. For a/b there must be four segments; an unescaped slash would make
        // five.
        QCOMPARE(request.target, "/api/calendar/events/" + encoded + "/prep");
        QCOMPARE(request.segments,
                 (QStringList{QStringLiteral("calendar"), QStringLiteral("events"), id, QStringLiteral("prep")}));
    }

    // A session is renewed ahead of the request when less than 30 seconds are left: 29.9 renews,
    // exactly 30 does not. One that has expired already is renewed in the same way.
    void renewalBoundary_data()
    {
        QTest::addColumn<QVariant>("secondsLeft"); // invalid: no expiry
        QTest::addColumn<int>("renewals");
        QTest::newRow("exactly 30 s left") << QVariant(30.0) << 0;
        QTest::newRow("29.9 s left") << QVariant(29.9) << 1;
        QTest::newRow("already expired") << QVariant(-5.0) << 1;
        QTest::newRow("no expiry") << QVariant() << 0;
    }

    void renewalBoundary()
    {
        QFETCH(QVariant, secondsLeft);
        QFETCH(int, renewals);
        // Replaces the session that init stored, before the client sends anything.
        storeSession(secondsLeft.isValid() ? std::optional(secondsLeft.toDouble()) : std::nullopt);
        QVERIFY_OK(run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile"))));
        QCOMPARE(m_fake->requestCount("POST", QStringLiteral("auth/refresh")), renewals);
        const auto sent = m_fake->requests("GET", QStringLiteral("profile"));
        QCOMPARE(sent.size(), 1);
        // After a renewal the request must carry the new access token, so its header may not match
        // the minted one.
        if (renewals)
            QCOMPARE_NE(sent.first().header("Authorization"), "Bearer " + m_minted.accessToken.toUtf8());
    }

    void unauthorizedTwiceIsSignedOutAfterTwoSends()
    {
        // The script sets no number of times, so both sends get a 401. The first leads to one
        // renewal and a second send; the second ends the request as signed out, which keeps the
        // client from looping.
        m_fake->script("GET", QStringLiteral("profile"), Script{.status = 401});
        const Outcome outcome = run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        QVERIFY(outcome.isError(BWDataError::signedOut()));
        QCOMPARE(m_fake->requestCount("GET", QStringLiteral("profile")), 2);
        QCOMPARE(m_fake->requestCount("POST", QStringLiteral("auth/refresh")), 1);
        const auto sent = m_fake->requests("GET", QStringLiteral("profile"));
        // The second send must use the renewed token, as repeating the refused one would be
        // pointless.
        QCOMPARE_NE(sent.at(0).header("Authorization"), sent.at(1).header("Authorization"));
    }

    void unauthorizedAfterEarlyRenewalRenewsAgain()
    {
        // Already expired by a second, so the client renews before its first send. The single
        // scripted 401 then causes another renewal and a second send, making two of each: the
        // early renewal does not use up the one allowed after a 401.
        storeSession(-1.0);
        m_fake->script("GET", QStringLiteral("profile"), Script{.status = 401, .times = 1});
        QVERIFY_OK(run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile"))));
        QCOMPARE(m_fake->requestCount("POST", QStringLiteral("auth/refresh")), 2);
        QCOMPARE(m_fake->requestCount("GET", QStringLiteral("profile")), 2);
    }

    // Success is the whole range from 200 to 299, so 299 passes and 300 is the first failure.
    // Statuses without special treatment are reported with their number.
    void statusMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("204") << 204 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("300") << 300 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
    }

    void statusMapping()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        m_fake->script("GET", QStringLiteral("profile"),
                       Script{.status = status, .body = status == 204 ? QByteArray() : QByteArray("{}")});
        const Outcome outcome = run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        QCOMPARE(outcome.ok, ok);
        if (!ok)
            QVERIFY(outcome.isError(BWDataError::server(status)));
        else if (status == 204)
            QVERIFY(outcome.body.isEmpty());
    }

    void noSessionIsSignedOutWithoutSending()
    {
        m_store->clear();
        const Outcome outcome = run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        QVERIFY(outcome.isError(BWDataError::signedOut()));
        // Called without arguments, the count covers every request, so this also rules out an
        // attempt to renew.
        QCOMPARE(m_fake->requestCount(), 0);
    }

    // A token that could end the header early is never put into one, wherever
    // the store got it from.
    void aTokenThatIsNotWellFormedIsNeverSent_data()
    {
        QTest::addColumn<QString>("token");
        // CR LF ends a header line in HTTP, so everything after it would be read as a header of
        // its own.
        QTest::newRow("CR LF") << "tok\r\nX-Injected: 1";
        QTest::newRow("LF") << "tok\nX-Injected: 1";
        QTest::newRow("beyond ASCII") << "t\u00f6k";
    }
    void aTokenThatIsNotWellFormedIsNeverSent()
    {
        QFETCH(QString, token);
        // Only the access token is replaced. The refresh token is still good, but the client
        // reports signed out without trying it, which the total count of 0 confirms.
        BWSession session = *m_store->load();
        session.accessToken = token;
        m_store->save(session);
        const Outcome outcome = run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        QVERIFY(outcome.isError(BWDataError::signedOut()));
        QCOMPARE(m_fake->requestCount(), 0);
    }

    void closedPortIsOfflineAtOnce()
    {
        // Listening for a moment lets the system pick a free port. Once it is closed again nothing
        // answers there, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        const Outcome outcome = run(makeClient(QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port)))
                                        ->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        QVERIFY(outcome.isError(BWDataError::offline()));
    }

    void droppedConnectionIsOffline()
    {
        m_fake->script("GET", QStringLiteral("profile"), Script{.drop = true});
        const Outcome outcome = run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        QVERIFY(outcome.isError(BWDataError::offline()));
    }

    void ownTimeOutIsOffline()
    {
        // The reply is held back until releaseAll, so the client's own time limit is what ends the
        // request.
        m_fake->script("GET", QStringLiteral("profile"), Script{.hold = true});
        auto client = makeClient();
        client->urlSession()->requestTimeout = std::chrono::milliseconds(300);
        const Outcome outcome = run(client->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        // Released before the checks, because a failing check leaves the function and would skip
        // this line.
        m_fake->releaseAll();
        QVERIFY(outcome.isError(BWDataError::offline()));
        // Running out of time must not look like a stop asked for by the caller, though both end a
        // request early.
        QVERIFY(!outcome.cancelled);
    }

    void wholeTransferLimitIsOffline()
    {
        m_fake->script("GET", QStringLiteral("profile"), Script{.hold = true});
        auto client = makeClient();
        // This limit covers the transfer as a whole, whereas requestTimeout in the test above is
        // the idle limit; either one alone must end in offline.
        client->urlSession()->resourceTimeout = std::chrono::milliseconds(300);
        const Outcome outcome = run(client->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        m_fake->releaseAll();
        QVERIFY(outcome.isError(BWDataError::offline()));
    }

    // A reply whose headers came but whose body never completed is no answer:
    // not a short body for a read, not a success for a change.
    void replyBrokenAfterItsHeadersIsOffline_data()
    {
        // The kind goes through the table as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("operation");
        const QList<std::pair<const char*, RawHttpServer::Reply::Kind>> kinds{
            {"cut short", RawHttpServer::Reply::Kind::cutShort},
            {"reset", RawHttpServer::Reply::Kind::resetAfterHeaders},
            {"stalled past the idle limit", RawHttpServer::Reply::Kind::stall},
            {"trickling past the whole-transfer limit", RawHttpServer::Reply::Kind::trickle},
        };
        // Every kind is combined with every operation, 4 times 3 = 12 rows, since a broken reply
        // must be treated alike for reads and changes.
        for (const auto& [name, kind] : kinds) {
            for (const char* operation : {"GET", "PATCH", "POST"})
                QTest::addRow("%s, %s", name, operation) << int(kind) << QString::fromLatin1(operation);
        }
    }

    void replyBrokenAfterItsHeadersIsOffline()
    {
        QFETCH(int, kind);
        QFETCH(QString, operation);
        RawHttpServer server;
        QVERIFY(server.start());
        // The body stops right after a colon, so even the part that does arrive is not complete
        // JSON. The one route answers all three operations.
        server.route("/api/", RawHttpServer::Reply{RawHttpServer::Reply::Kind(kind), QByteArrayLiteral(R"({"id":)")});
        auto client = makeClient(QUrl(server.apiUrl()));
        // Limits long enough for a loaded machine to get the request to the
        // server (which shares this thread) before the idle limit can fire.
        client->urlSession()->requestTimeout = std::chrono::milliseconds(1000);
        // Longer than the idle limit so that each can be the one that fires: a stalled reply ends
        // at 1000 ms, while trickling bytes keep resetting the idle limit until the total of 1500
        // ms runs out.
        client->urlSession()->resourceTimeout = std::chrono::milliseconds(1500);
        Outcome outcome;
        if (operation == QLatin1String("GET"))
            outcome = run(client->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        else if (operation == QLatin1String("PATCH"))
            outcome = run(client->setTaskCompleted(QStringLiteral("t1"), true));
        else
            outcome = run(client->captureText(QStringLiteral("buy milk")));
        QVERIFY2(outcome.isError(BWDataError::offline()), qPrintable(outcome.describe()));
        // Shows that the request did arrive, so offline comes from the broken reply and not from a
        // failed connection.
        QVERIFY(server.requestCount() >= 1);
    }

    // An oversized reply fails as soon as it passes the limit: the client
    // stops reading, so the server never gets the whole body out.
    void oversizedReplyIsAbandonedPastTheLimit_data()
    {
        // With an announced length the client could refuse from the header alone; a chunked reply
        // gives no total, so the bytes have to be counted as they come in.
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced length") << false;
        QTest::newRow("chunked, length unknown") << true;
    }

    void oversizedReplyIsAbandonedPastTheLimit()
    {
        QFETCH(bool, chunked);
        RawHttpServer server;
        QVERIFY(server.start());
        // The stream would be 2^30 bytes, 1 GiB, which is far more than should leave the server
        // before the client gives up.
        const RawHttpServer::Reply endless{.kind = RawHttpServer::Reply::Kind::stream,
                                           .streamLength = qint64(1) << 30,
                                           .chunked = chunked};
        server.route("/api/", endless);
        auto client = makeClient(QUrl(server.apiUrl()));
        const qint64 limit = client->urlSession()->maximumReplySize;
        const Outcome outcome = run(client->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        // A reply that is too large counts as one that cannot be decoded, not as offline, because
        // the connection itself worked.
        QVERIFY2(outcome.isError(BWDataError::decoding()), qPrintable(outcome.describe()));
        // The server learns of the closed connection only while events are processed, so this
        // keeps the event loop running and checks again until it does.
        QTRY_VERIFY(server.streamAbandoned());
        // What left the server: the limit, plus what the sockets on both sides
        // buffer on loopback.
        QVERIFY2(server.streamedBytes() < limit + 32 * 1024 * 1024,
                 qPrintable(QString::number(server.streamedBytes())));
    }

    void replyAtTheLimitIsRead()
    {
        RawHttpServer server;
        QVERIFY(server.start());
        auto client = makeClient(QUrl(server.apiUrl()));
        // The limit itself is still allowed: a reply of exactly maximumReplySize bytes succeeds,
        // and its body must arrive in full.
        const RawHttpServer::Reply full{.kind = RawHttpServer::Reply::Kind::stream,
                                        .streamLength = client->urlSession()->maximumReplySize};
        server.route("/api/", full);
        const Outcome outcome = run(client->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        QVERIFY2(outcome.ok, qPrintable(outcome.describe()));
        QCOMPARE(outcome.body.size(), full.streamLength);
    }

    void stoppedRequestIsCancelled()
    {
        m_fake->script("GET", QStringLiteral("profile"), Script{.hold = true});
        std::stop_source stop;
        auto client = makeClient();
        auto task = capture(client->performRequest(QStringLiteral("GET"), QStringLiteral("profile"), {}, std::nullopt,
                                                   stop.get_token()));
        // The request has to be at the service before the stop; otherwise this would only repeat
        // the case below, where nothing is sent.
        QVERIFY(m_fake->waitForRequests(1));
        stop.request_stop();
        const Outcome outcome = QCoro::waitFor(std::move(task));
        // Frees the held reply before the checks, so that a failing one cannot skip it.
        m_fake->releaseAll();
        QVERIFY(outcome.cancelled);
        // A cancelled request carries no data error, so callers can tell a stop from a failure.
        QVERIFY(!outcome.error);
    }

    void stopBeforeSendingSendsNothing()
    {
        std::stop_source stop;
        // The stop comes before the client has done anything, so neither the request nor a renewal
        // may reach the service.
        stop.request_stop();
        const Outcome outcome = run(makeClient()->performRequest(QStringLiteral("GET"), QStringLiteral("profile"), {},
                                                                 std::nullopt, stop.get_token()));
        QVERIFY(outcome.cancelled);
        QCOMPARE(m_fake->requestCount(), 0);
    }

    void redirectToAnotherOriginIsNotFollowed()
    {
        // A second server on another port stands for another origin.
        httplib::Server other;
        // Atomic because the handler runs on a thread of the HTTP server while the test reads the
        // count from its own.
        std::atomic<int> otherHits = 0;
        other.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
            ++otherHits;
            response.set_content("{}", "application/json");
        });
        const int otherPort = other.bind_to_any_port("127.0.0.1");
        std::thread otherThread;
        QVERIFY(bwfake::startListening(other, otherThread));

        httplib::Server redirecting;
        redirecting.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "http://127.0.0.1:" + std::to_string(otherPort) + "/api/profile");
        });
        const int port = redirecting.bind_to_any_port("127.0.0.1");
        std::thread redirectingThread;
        // The first server is already running here. Its thread must be stopped and joined before
        // QFAIL leaves the function, since destroying a joinable std::thread terminates the
        // process.
        if (!bwfake::startListening(redirecting, redirectingThread)) {
            other.stop();
            otherThread.join();
            QFAIL("the redirecting server did not start");
        }

        const Outcome outcome = run(makeClient(QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port)))
                                        ->performRequest(QStringLiteral("GET"), QStringLiteral("profile")));
        // Both servers are shut down before the checks for the same reason, and because their
        // handlers refer to local variables of this test.
        redirecting.stop();
        other.stop();
        redirectingThread.join();
        otherThread.join();
        QVERIFY(!outcome.ok);
        // The redirect ends as a failed request, and the second server sees nothing, so the bearer
        // token does not travel to another origin.
        QCOMPARE(otherHits.load(), 0);
    }
};

// Runs the tests with a QCoreApplication, which gives them an event loop but needs no display. The
// class is declared in a .cpp file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestClientPipeline)
#include "tst_client_pipeline.moc"
