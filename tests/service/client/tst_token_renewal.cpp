/*
 * Checks how the client replaces an access token that has expired or been refused. The fake
 * service issues tokens and logs requests, the store holds the session that test and client share,
 * and the fixed clock decides what counts as expired. init leaves a session that is already past
 * its expiry, so a plain profile request first posts to the refresh route and only then goes out
 * with the new token. Tests that need just the renewal call performRefresh with the access token
 * to be replaced. Writing to the store's session directly plays the part of another program that
 * saved a newer one.
 */
#include "ClientTestSupport.h"
#include "tools/fake-service/FakeService.h"

#include <QTest>
#include <QTimer>
#include <qcoro/qcorotimer.h>

using namespace platform;
using bwfake::FakeService;
using bwfake::Script;

namespace {
const QString refreshRoute = QStringLiteral("auth/refresh");
const QString profileRoute = QStringLiteral("profile");
} // namespace

// Token renewal: one renewal for all waiters, dead refresh tokens, the
// identity check and the hooks.
class TestTokenRenewal : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeService> m_fake;
    // Time stands still during a test, so expiry and update times can be compared for equality.
    std::shared_ptr<FixedClock> m_clock;
    // Shared with the client: tests read the saved session from it, replace that session and count
    // the saves.
    std::shared_ptr<CountingStore> m_store;
    // The tokens the test starts with. A stored access token that differs from this one shows that
    // a renewal took place.
    bwfake::MintedSession m_minted;

    std::shared_ptr<BrindlewickAPI> makeClient()
    {
        return std::make_shared<BrindlewickAPI>(m_fake->apiUrl(), makeURLSession(), m_store, std::nullopt, m_clock);
    }

    // A negative number of seconds gives an expired session: -10 puts the expiry ten seconds
    // before the fixed time, 3600 an hour after it. The user ID is filled in because the identity
    // check compares a renewal reply with it.
    BWSession storedSession(double secondsLeft)
    {
        BWSession session;
        session.accessToken = m_minted.accessToken;
        session.refreshToken = m_minted.refreshToken;
        session.userID = m_minted.userID;
        session.expiresAt = m_clock->now().addingSeconds(secondsLeft);
        session.updatedAt = m_clock->now();
        return session;
    }

    // This is a plain function that hands on the task, not a coroutine, so the client reference is
    // used only before it returns.
    QCoro::Task<QByteArray> profile(const std::shared_ptr<BrindlewickAPI>& client, std::stop_token stop = {})
    {
        return client->performRequest(QStringLiteral("GET"), profileRoute, {}, std::nullopt, stop);
    }

    // A refresh reply the fake does not mint itself.
    void scriptRefreshReply(const QJsonObject& reply)
    {
        // The reply is used once; a second renewal in the same test would get the fake's own
        // answer.
        m_fake->script("POST", refreshRoute,
                       Script{.status = 200, .body = QJsonDocument(reply).toJson(QJsonDocument::Compact), .times = 1});
    }

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeService>(smallFixture());
        QVERIFY(m_fake->start());
        m_clock = std::make_shared<FixedClock>(m_fake->now());
        m_store = std::make_shared<CountingStore>();
        // The order counts from here: storedSession reads both the clock and the minted tokens.
        m_minted = m_fake->mintSession(QStringLiteral("user-1"));
        m_store->session = storedSession(-10); // expired: every request renews first
    }

    void cleanup() { m_fake.reset(); }

    void fiftyConcurrentRequestsShareOneRenewal()
    {
        // The delay keeps the renewal open long enough for all fifty requests to find it running.
        m_fake->script("POST", refreshRoute, Script{.delay = std::chrono::milliseconds(200)});
        auto client = makeClient();
        std::vector<QCoro::Task<Outcome>> tasks;
        // QCoro tasks start when they are called, so all fifty are under way before the first one
        // is waited for.
        for (int i = 0; i < 50; ++i)
            tasks.push_back(capture(profile(client)));
        for (auto& task : tasks)
            QVERIFY_OK(QCoro::waitFor(std::move(task)));

        QCOMPARE(m_fake->requestCount("POST", refreshRoute), 1);
        // Every profile request must carry the new token. One sent with the old token would mean
        // that a waiter did not pick up the shared result.
        const QByteArray renewed = "Bearer " + m_store->session->accessToken.toUtf8();
        QCOMPARE_NE(m_store->session->accessToken, m_minted.accessToken);
        const auto sent = m_fake->requests("GET", profileRoute);
        QCOMPARE(sent.size(), 50);
        for (const auto& request : sent)
            QCOMPARE(request.header("Authorization"), renewed);
        // A finished renewal must be forgotten, or the next expiry would join a result that is
        // already spent.
        QVERIFY(!client->refresherForTesting().hasRenewalInFlight());
    }

    void cancelledStarterStillSharesTheRenewal()
    {
        // The reply is held back until releaseAll, which lets the test stop the first request at a
        // known point.
        m_fake->script("POST", refreshRoute, Script{.hold = true});
        auto client = makeClient();
        std::stop_source stopFirst;
        // The first request starts the renewal and the second joins it, so the one stopped below
        // is the one that began the work.
        auto first = capture(profile(client, stopFirst.get_token()));
        auto second = capture(profile(client));
        // Without this wait the stop could come before the renewal was sent, and the test would
        // show nothing about sharing.
        QTRY_COMPARE(m_fake->heldCount(), 1); // the renewal is held at the service
        stopFirst.request_stop();
        // The stopped caller returns while the reply is still held: cancelling does not wait for
        // the renewal.
        QVERIFY(QCoro::waitFor(std::move(first)).cancelled);
        m_fake->releaseAll();
        QVERIFY_OK(QCoro::waitFor(std::move(second)));
        QCOMPARE(m_fake->requestCount("POST", refreshRoute), 1);
        // The renewal was not stopped: its session was saved.
        QCOMPARE_NE(m_store->session->accessToken, m_minted.accessToken);
        QVERIFY(!client->refresherForTesting().hasRenewalInFlight());
    }

    // The rows differ in the time the newer session has left. With no expiry or with 3600 s it is
    // used as it stands; with 10 s it lies inside the 30 s margin, so one renewal is still posted.
    void newerStoredSessionIsUsedWithoutRequest_data()
    {
        QTest::addColumn<QVariant>("secondsLeft"); // of the newer session; invalid: no expiry
        QTest::addColumn<int>("posts");
        QTest::newRow("no expiry") << QVariant() << 0;
        QTest::newRow("an hour left") << QVariant(3600.0) << 0;
        QTest::newRow("expires within 30 s") << QVariant(10.0) << 1;
    }

    void newerStoredSessionIsUsedWithoutRequest()
    {
        QFETCH(QVariant, secondsLeft);
        QFETCH(int, posts);
        // The session has an hour left, so the first request goes out unrenewed. Its scripted 401
        // starts the renewal, which runs the sync hook and then finds the newer session in the
        // store.
        m_store->session = storedSession(3600);
        m_fake->script("GET", profileRoute, Script{.status = 401, .times = 1});
        auto client = makeClient();
        // While the request is out, the web app brings a newer session.
        const bwfake::MintedSession newer = m_fake->mintSession(QStringLiteral("user-1"));
        client->setSessionSync([this, newer, secondsLeft]() -> QCoro::Task<> {
            // Starting from a copy keeps the user ID, so the newer session still belongs to the
            // same user.
            BWSession session = *m_store->session;
            session.accessToken = newer.accessToken;
            session.refreshToken = newer.refreshToken;
            session.expiresAt = secondsLeft.isValid()
                ? std::optional(m_clock->now().addingSeconds(secondsLeft.toDouble()))
                : std::nullopt;
            m_store->session = session;
            co_return;
        });
        QVERIFY_OK(run(profile(client)));
        QCOMPARE(m_fake->requestCount("POST", refreshRoute), posts);
        // The last profile request is the repeat after the 401. It is checked only without a
        // renewal, since a renewal replaces the newer token as well.
        if (posts == 0)
            QCOMPARE(m_fake->requests("GET", profileRoute).constLast().header("Authorization"),
                     "Bearer " + newer.accessToken.toUtf8());
    }

    // Statuses 400, 401 and 403 condemn the refresh token itself; a 500 says nothing about it, so
    // it stays usable.
    void refusedRefreshTokenIsDead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dead");
        QTest::newRow("400") << 400 << true;
        QTest::newRow("401") << 401 << true;
        QTest::newRow("403") << 403 << true;
        QTest::newRow("500") << 500 << false;
    }

    void refusedRefreshTokenIsDead()
    {
        QFETCH(int, status);
        QFETCH(bool, dead);
        // With no limit on its use, this reply also answers a second attempt.
        m_fake->script("POST", refreshRoute, Script{.status = status});
        auto client = makeClient();
        const Outcome first = run(profile(client));
        QVERIFY(first.isError(dead ? BWDataError::signedOut() : BWDataError::server(status)));
        const Outcome second = run(profile(client));
        QVERIFY(second.isError(dead ? BWDataError::signedOut() : BWDataError::server(status)));
        // A dead token is remembered: the second request fails as signed out without asking, which
        // leaves one post. After a 500 both requests ask, which makes two.
        QCOMPARE(m_fake->requestCount("POST", refreshRoute), dead ? 1 : 2);
        QCOMPARE(client->refresherForTesting().isDead(m_minted.refreshToken), dead);
        // The profile request itself never leaves, because there was no valid token to send with
        // it.
        QCOMPARE(m_fake->requestCount("GET", profileRoute), 0);
    }

    void tokenRequestCarriesOnlyTheRefreshToken()
    {
        auto client = makeClient();
        QVERIFY_OK(run(profile(client)));
        const auto request = m_fake->requests("POST", refreshRoute).constFirst();
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The whole object is compared, so any further field in the body fails the test.
        QCOMPARE(request.json().object(), (QJsonObject{{QStringLiteral("refresh_token"), m_minted.refreshToken}}));
    }

    void renewedSessionFromTheReply()
    {
        // The token carries a subject but no expiry claim, and the reply has no refresh token, so
        // the checks below show what is filled in from elsewhere.
        const QString token = makeToken({{QStringLiteral("sub"), QStringLiteral("user-1")}});
        scriptRefreshReply({{QStringLiteral("access_token"), token}});
        auto client = makeClient();
        std::optional<QString> spent;
        int hookCalls = 0;
        client->setOnSessionRefreshed([&](const BWSession& session, const std::optional<QString>& refreshToken) {
            ++hookCalls;
            spent = refreshToken;
            // A failure here is recorded but returns only from the lambda, so the rest of the test
            // still runs.
            QCOMPARE(session.accessToken, token);
        });
        QVERIFY_OK(run(client->performRefresh(m_minted.accessToken)));
        const BWSession& saved = *m_store->session;
        QCOMPARE(saved.accessToken, token);
        QCOMPARE(saved.refreshToken, std::optional(m_minted.refreshToken)); // kept: the reply had none
        QVERIFY(!saved.expiresAt); // the token has no expiry claim
        QCOMPARE(saved.userID, std::optional<QString>(QStringLiteral("user-1")));
        QCOMPARE(saved.origin, BWSession::Origin::native);
        QCOMPARE(saved.updatedAt, m_clock->now());
        QCOMPARE(hookCalls, 1);
        // The hook is told which refresh token was used up by the renewal.
        QCOMPARE(spent, std::optional(m_minted.refreshToken));
    }

    // The token's subject counts first: "intruder" there is refused even though the user object
    // names the right user. Without a subject the user object decides, and when neither names
    // anyone the reply is accepted.
    void identityCheck_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("other subject") << QJsonObject{{"access_token", makeToken({{"sub", "intruder"}})},
                                                      {"user", QJsonObject{{"id", "user-1"}}}}
                                       << false;
        QTest::newRow("no subject, other user id")
            << QJsonObject{{"access_token", makeToken({})}, {"user", QJsonObject{{"id", "intruder"}}}} << false;
        QTest::newRow("no subject, same user id")
            << QJsonObject{{"access_token", makeToken({})}, {"user", QJsonObject{{"id", "user-1"}}}} << true;
        QTest::newRow("nothing vouched") << QJsonObject{{"access_token", makeToken({})}} << true;
    }

    void identityCheck()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, accepted);
        scriptRefreshReply(reply);
        auto client = makeClient();
        int hookCalls = 0;
        client->setOnSessionRefreshed([&](const BWSession&, const std::optional<QString>&) { ++hookCalls; });
        const BWSession before = *m_store->session;
        QVERIFY(QCoro::waitFor(capture(client->performRefresh(before.accessToken))).ok == accepted);
        QCOMPARE(hookCalls, accepted ? 1 : 0);
        if (accepted) {
            // This also holds for the reply that names nobody: the user ID is then carried over
            // from the stored session.
            QCOMPARE(m_store->session->userID, std::optional<QString>(QStringLiteral("user-1")));
        } else {
            // A refused reply leaves no trace: the stored session is unchanged and the refresh
            // token is not marked dead, so a later renewal may still use it.
            QCOMPARE(*m_store->session, before);
            QVERIFY(!client->refresherForTesting().isDead(before.refreshToken.value()));
        }
    }

    // Each reply arrives with status 200 but must be refused as a whole. The access token is sent
    // in a header line, where a line break would end that line and begin another. An empty access
    // token counts the same as a missing one.
    void undecodableReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("no access token") << QJsonObject{{"refresh_token", "r"}};
        QTest::newRow("empty access token") << QJsonObject{{"access_token", ""}};
        QTest::newRow("user not an object") << QJsonObject{{"access_token", "a.b.c"}, {"user", "me"}};
        QTest::newRow("access token with CR LF") << QJsonObject{{"access_token", "a.b.c\r\nX-Injected: 1"}};
        QTest::newRow("access token beyond ASCII") << QJsonObject{{"access_token", "a.b.c\u00e9"}};
        QTest::newRow("refresh token with CR LF")
            << QJsonObject{{"access_token", "a.b.c"}, {"refresh_token", "r\r\nX-Injected: 1"}};
    }

    void undecodableReplies()
    {
        QFETCH(QJsonObject, reply);
        scriptRefreshReply(reply);
        // The client is a temporary; it lives until the end of this statement, and run waits for
        // the task within it.
        const Outcome outcome = run(makeClient()->performRefresh(m_minted.accessToken));
        QVERIFY(outcome.isError(BWDataError::decoding()));
        // Not even an attempt to save may be made.
        QCOMPARE(m_store->saves, 0);
    }

    void refreshSwitchedOffNeverAsks()
    {
        auto client = makeClient();
        client->setAllowsTokenRefresh(false);
        // The stored session has expired and may not be renewed, so the request ends as signed
        // out.
        QVERIFY(run(profile(client)).isError(BWDataError::signedOut()));
        QCOMPARE(m_fake->requestCount("POST", refreshRoute), 0);

        // A newer session saved meanwhile (by the other deliverable) is still used.
        const bwfake::MintedSession newer = m_fake->mintSession(QStringLiteral("user-1"));
        BWSession session = storedSession(3600);
        session.accessToken = newer.accessToken;
        m_store->session = session;
        // The stored access token now differs from the one to be replaced, which is enough for
        // success without a post.
        QVERIFY_OK(QCoro::waitFor(capture(client->performRefresh(m_minted.accessToken))));
        QCOMPARE(m_fake->requestCount("POST", refreshRoute), 0);
    }

    void failedSaveStillRenews()
    {
        m_store->failSaves = true;
        auto client = makeClient();
        int hookCalls = 0;
        client->setOnSessionRefreshed([&](const BWSession&, const std::optional<QString>&) { ++hookCalls; });
        const Outcome outcome = run(client->performRefresh(m_minted.accessToken));
        // A store that cannot save does not fail the renewal: the caller succeeds and the hook
        // still runs. The failed attempt is included in the save count.
        QVERIFY2(outcome.ok, qPrintable(outcome.describe()));
        QCOMPARE(hookCalls, 1);
        QCOMPARE(m_store->saves, 1);
    }

    void noSessionOrNoRefreshTokenIsSignedOut()
    {
        auto client = makeClient();
        // The token is present but empty here, not absent; it must be treated as if there were
        // none.
        m_store->session->refreshToken = QString();
        QVERIFY(run(client->performRefresh(m_minted.accessToken)).isError(BWDataError::signedOut()));
        m_store->session.reset();
        QVERIFY(run(client->performRefresh(m_minted.accessToken)).isError(BWDataError::signedOut()));
        QCOMPARE(m_fake->requestCount(), 0);
    }

    void sessionSyncRunsBeforeTheStoreIsRead()
    {
        auto client = makeClient();
        QStringList order;
        client->setSessionSync([&]() -> QCoro::Task<> {
            order.append(QStringLiteral("sync"));
            QTimer timer;
            timer.start(10);
            // If the renewal did not wait for the hook, it could finish before the timer fires and
            // "synced" would be missing from the list.
            co_await timer; // a real suspension, as the web page's script takes
            order.append(QStringLiteral("synced"));
        });
        QVERIFY_OK(run(client->performRefresh(m_minted.accessToken)));
        QCOMPARE(order, (QStringList{QStringLiteral("sync"), QStringLiteral("synced")}));
        // The hook left the stored session as it was, so the renewal still has to ask the service.
        QCOMPARE(m_fake->requestCount("POST", refreshRoute), 1);
    }
};

QTEST_GUILESS_MAIN(TestTokenRenewal)
#include "tst_token_renewal.moc"
