// Which side wins: every row of the decision table, the candidate built from
// the page's session, the read answers and the script literal.

#include "Brindlewick/shell/session/SessionSyncLogic.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Action = SessionSyncLogic::Action;
using platform::Instant;

// The data tables carry these types through QVariant, so they must be known to the meta-type
// system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<WebSession>)
Q_DECLARE_METATYPE(std::optional<BWSession>)
Q_DECLARE_METATYPE(Action)

namespace {

// Lies 100 s after pageA's own time of 1 700 000 000 000 ms, so a candidate stamped with the
// page's time instead of this one would be noticed.
const Instant now = Instant::fromSecondsSince1970(1'700'000'100);

// A bearer token with the given claims; only the payload matters here.
QString token(const QJsonObject& claims)
{
    // Three parts joined by dots, as in a JWT. The payload is base64url without trailing '='
    // padding, while "h" and "s" merely fill the header and signature places.
    return QStringLiteral("h.")
        + QString::fromLatin1(QJsonDocument(claims)
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".s");
}

// tokenA and tokenB name the same subject and differ only in expiry, by 3600 s. That is enough to
// make them two different access tokens of one user.
const QString tokenA = token({{"sub", "usr_a"}, {"exp", 1'700'003'600}});
const QString tokenB = token({{"sub", "usr_a"}, {"exp", 1'700'007'200}});
const QString tokenOther = token({{"sub", "usr_b"}});
// Leaves out "sub", so nothing can be learned about the user from the token.
const QString tokenNoSubject = token({{"exp", 1'700'003'600}});

// The page counts its time in milliseconds, whereas stored() below takes seconds. The rows rely on
// this: 5 in a stored session is 5000 in a page session.
WebSession web(QString access, std::optional<QString> refresh, std::optional<QString> userId, double updatedAtMs)
{
    return WebSession{std::move(access), std::move(refresh), std::move(userId), updatedAtMs};
}

// Takes updatedAt in seconds and leaves expiresAt at its default.
BWSession stored(QString access, std::optional<QString> refresh, std::optional<QString> userId, double updatedAt,
                 BWSession::Origin origin)
{
    BWSession s;
    s.accessToken = std::move(access);
    s.refreshToken = std::move(refresh);
    s.userID = std::move(userId);
    s.updatedAt = Instant::fromSecondsSince1970(updatedAt);
    s.origin = origin;
    return s;
}

constexpr auto webOrigin = BWSession::Origin::web;
constexpr auto nativeOrigin = BWSession::Origin::native;

} // namespace

class TestSessionSyncLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The number that opens a row's name is the rule of the decision table it exercises, so
    // several rows may share one number.
    void decide_data()
    {
        QTest::addColumn<std::optional<WebSession>>("page");
        QTest::addColumn<std::optional<BWSession>>("store");
        QTest::addColumn<Action>("expected");

        const WebSession pageA = web(tokenA, "r1", "usr_a", 1'700'000'000'000);
        // Builds the expected session with candidate() itself, so these rows test which action is
        // chosen. What a candidate contains is checked separately further down.
        const auto saveA = [&](std::optional<QString> refresh = QStringLiteral("r1")) {
            BWSession c = SessionSyncLogic::candidate(pageA, now);
            c.refreshToken = std::move(refresh);
            return Action::save(c);
        };
        // Half a second past the full second, which is 1 700 000 000 500 ms on the page's scale.
        // The rows at 499 and 500 ms sit on either side of this limit.
        const BWSession nativeB = stored(tokenB, "r2", "usr_a", 1'700'000'000.5, nativeOrigin);

        QTest::newRow("1 signed out both sides")
            << std::optional<WebSession>() << std::optional<BWSession>() << Action::none();
        // A sign-out on the web wins even over a session that was renewed natively.
        QTest::newRow("2 web signed out, stored native")
            << std::optional<WebSession>() << std::optional(nativeB) << Action::clear();
        QTest::newRow("2 web signed out, stored web")
            << std::optional<WebSession>() << std::optional(stored(tokenA, "r1", "usr_a", 1, webOrigin))
            << Action::clear();
        QTest::newRow("3 nothing stored") << std::optional(pageA) << std::optional<BWSession>() << saveA();
        // The stored time of 1 s is far from the page's, yet nothing is saved: with equal tokens
        // and web origin a difference in time alone is no reason to write.
        QTest::newRow("4 same tokens, web")
            << std::optional(pageA) << std::optional(stored(tokenA, "r1", "usr_a", 1, webOrigin)) << Action::none();
        const WebSession pageNoRefresh = web(tokenA, std::nullopt, "usr_a", 1'700'000'000'000);
        // Two missing refresh tokens count as equal, not as a difference.
        QTest::newRow("4 both refresh tokens absent")
            << std::optional(pageNoRefresh) << std::optional(stored(tokenA, std::nullopt, "usr_a", 1, webOrigin))
            << Action::none();
        // The access tokens agree here, so the refresh token alone forces the save.
        QTest::newRow("5 refresh tokens differ")
            << std::optional(pageA) << std::optional(stored(tokenA, "r0", "usr_a", 1, webOrigin)) << saveA();
        QTest::newRow("5 stored refresh absent")
            << std::optional(pageA) << std::optional(stored(tokenA, std::nullopt, "usr_a", 1, webOrigin)) << saveA();
        // The stored time of 4e9 s is later than the page's 1.7e9 s, but with the same access
        // token age does not matter. The save turns the native origin into web.
        QTest::newRow("6 same access, native")
            << std::optional(pageA) << std::optional(stored(tokenA, "r1", "usr_a", 4e9, nativeOrigin)) << saveA();
        // The half-second boundary: 1 700 000 000.5 s against the page's ms.
        QTest::newRow("7 stored 1 ms newer") << std::optional(web(tokenA, "r1", "usr_a", 1'700'000'000'499))
                                             << std::optional(nativeB) << Action::pushToWeb(nativeB);
        // 1 700 000 000.5 s times 1000 is exactly this value, so the stored session is not
        // strictly newer and the page wins the tie.
        const WebSession pageAt500 = web(tokenA, "r1", "usr_a", 1'700'000'000'500);
        QTest::newRow("8 equal is not newer") << std::optional(pageAt500) << std::optional(nativeB)
                                              << Action::save(SessionSyncLogic::candidate(pageAt500, now));
        // A stored session without a user id is not treated as belonging to somebody else. At 5 s
        // against 0 ms it is newer, so it is pushed.
        QTest::newRow("7 stored has no user id")
            << std::optional(web(tokenA, "r1", "usr_a", 0))
            << std::optional(stored(tokenB, "r2", std::nullopt, 5, nativeOrigin))
            << Action::pushToWeb(stored(tokenB, "r2", std::nullopt, 5, nativeOrigin));
        // The page names no user and its token no subject: same user.
        const BWSession nativeB5 = stored(tokenB, "r2", "usr_a", 5, nativeOrigin);
        // The stored 5 s are 5000 ms against the page's 4000, so the native session is the newer
        // one.
        QTest::newRow("7 page names no user") << std::optional(web(tokenNoSubject, "r1", std::nullopt, 4000))
                                              << std::optional(nativeB5) << Action::pushToWeb(nativeB5);
        // The page gives no user id, so only the token's subject, usr_b, tells it apart from the
        // stored usr_a. Its time of 0 is older than the stored 5000 ms, but a different user
        // outranks age.
        const WebSession otherUser = web(tokenOther, "r9", std::nullopt, 0);
        QTest::newRow("9 another user, by the token's subject")
            << std::optional(otherUser) << std::optional(nativeB5)
            << Action::save(SessionSyncLogic::candidate(otherUser, now));
        // The stored session is much newer, but being newer only helps one of native origin. A web
        // one gives way to the page.
        QTest::newRow("10 different access, web")
            << std::optional(pageA) << std::optional(stored(tokenB, "r2", "usr_a", 4e9, webOrigin)) << saveA();
    }
    void decide()
    {
        QFETCH(std::optional<WebSession>, page);
        QFETCH(std::optional<BWSession>, store);
        QFETCH(Action, expected);
        QVERIFY(SessionSyncLogic::decide(page, store, now) == expected);
    }

    // The user id the page names goes before the token's subject, which in turn is used only when
    // the page names none.
    void candidateTakesClaimsAndStampsNow_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<std::optional<QString>>("pageUser");
        QTest::addColumn<std::optional<QString>>("userID");
        QTest::addColumn<bool>("expires");
        QTest::newRow("page names the user")
            << tokenA << std::optional<QString>("usr_page") << std::optional<QString>("usr_page") << true;
        QTest::newRow("subject claim") << tokenA << std::optional<QString>() << std::optional<QString>("usr_a") << true;
        // A token without readable claims still gives a candidate, just one with neither user id
        // nor expiry.
        QTest::newRow("undecodable token")
            << QStringLiteral("opaque") << std::optional<QString>() << std::optional<QString>() << false;
    }
    void candidateTakesClaimsAndStampsNow()
    {
        QFETCH(QString, access);
        QFETCH(std::optional<QString>, pageUser);
        QFETCH(std::optional<QString>, userID);
        QFETCH(bool, expires);
        // The page's time is 12 ms, which must not show up in the result: updatedAt has to be the
        // instant passed in.
        const BWSession c = SessionSyncLogic::candidate(web(access, "r", pageUser, 12), now);
        QCOMPARE(c.accessToken, access);
        QCOMPARE(c.refreshToken, std::optional<QString>("r"));
        QCOMPARE(c.userID, userID);
        QCOMPARE(c.expiresAt.has_value(), expires);
        if (expires)
            QCOMPARE(c.expiresAt->secondsSince1970(), 1'700'003'600.0);
        QCOMPARE(c.updatedAt, now);
        QCOMPARE(c.origin, BWSession::Origin::web);
    }

    // An answer that cannot be understood must come out as undecided and not as signed out,
    // because a sign-out clears the store.
    void interpretReadAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("kind");
        const auto k = [](WebSessionReading::Kind kind) { return int(kind); };
        // The refresh token is null and the user id is a number. Both must be read as absent
        // without spoiling the rest of the answer.
        const QVariantMap ok{{"state", "ok"},
                             {"access", "a"},
                             {"refresh", QVariant()},
                             {"userId", 3},
                             {"updatedAt", 5}};
        QTest::newRow("nothing") << QVariant() << k(WebSessionReading::Kind::undecided);
        QTest::newRow("a text") << QVariant("ok") << k(WebSessionReading::Kind::undecided);
        QTest::newRow("empty") << QVariant(QVariantMap()) << k(WebSessionReading::Kind::undecided);
        QTest::newRow("state not a text")
            << QVariant(QVariantMap{{"state", 1}}) << k(WebSessionReading::Kind::undecided);
        QTest::newRow("error") << QVariant(QVariantMap{{"state", "error"}}) << k(WebSessionReading::Kind::undecided);
        // An empty access token is no session, but it is no sign-out either.
        QTest::newRow("ok without access")
            << QVariant(QVariantMap{{"state", "ok"}, {"access", ""}}) << k(WebSessionReading::Kind::undecided);
        QTest::newRow("none") << QVariant(QVariantMap{{"state", "none"}}) << k(WebSessionReading::Kind::signedOut);
        // A state that is a text but neither "ok" nor "error" counts as signed out, just as "none"
        // does.
        QTest::newRow("unknown state") << QVariant(QVariantMap{{"state", "later"}})
                                       << k(WebSessionReading::Kind::signedOut);
        QTest::newRow("ok") << QVariant(ok) << k(WebSessionReading::Kind::signedIn);
    }
    void interpretReadAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, kind);
        const WebSessionReading reading = WebSessionReading::interpret(answer);
        QCOMPARE(int(reading.kind), kind);
        // The session is looked at only for this kind, since the optional is dereferenced.
        if (reading.kind == WebSessionReading::Kind::signedIn)
            QVERIFY(*reading.session == (WebSession{"a", std::nullopt, std::nullopt, 5}));
    }

    void jsStringLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "abc"
                               << "\"abc\"";
        QTest::newRow("quote") << "a\"b"
                               << "\"a\\\"b\"";
        // The line break must become a backslash and an n, because a raw one would end a quoted
        // JavaScript string with a syntax error.
        QTest::newRow("backslash and line break") << "a\\b\nc"
                                                  << "\"a\\\\b\\nc\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("non-ASCII") << QString::fromUtf8("é") << QString::fromUtf8("\"é\"");
    }
    void jsStringLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(SessionPageScripts::jsStringLiteral(text), literal);
    }

    void seedOnlyForSessionsRenewedHere()
    {
        // The quote in the token checks the escaping, and the quarter second checks that
        // milliseconds survive.
        BWSession s = stored("a\"b", std::nullopt, std::nullopt, 1'700'000'000.25, webOrigin);
        QVERIFY(!SessionPageScripts::seedScript(s, "http://127.0.0.1:1"));
        s.origin = nativeOrigin;
        const QString source = *SessionPageScripts::seedScript(s, "http://127.0.0.1:1");
        QVERIFY(
            source.startsWith("(function (p) {\n  try {\n    if (location.origin !== \"http://127.0.0.1:1\") return;"));
        // Cuts the argument out of the call that ends the script: skip the three characters of the
        // last "})(", then drop the last two characters. What remains must parse as JSON.
        const int open = source.lastIndexOf("})(") + 3;
        const QJsonObject payload = QJsonDocument::fromJson(source.mid(open).chopped(2).toUtf8()).object();
        QCOMPARE(payload.value("access").toString(), QStringLiteral("a\"b"));
        // isNull() is false for a missing key, so this demands an explicit null in the payload.
        QVERIFY(payload.value("refresh").isNull());
        QVERIFY(payload.value("userId").isNull());
        // 1 700 000 000.25 s becomes 1 700 000 000 250 ms, the page's unit.
        QCOMPARE(payload.value("updatedAt").toDouble(), 1'700'000'000'250.0);
    }
};

QTEST_GUILESS_MAIN(TestSessionSyncLogic)
#include "tst_session_sync_logic.moc"
