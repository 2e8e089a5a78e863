/*
 * Checks how BWSession turns into JSON and back, and what each direction refuses. The cases build
 * a session, write it with toJson() and read it with fromJson(), or give fromJson() bytes made by
 * hand. The two sides report trouble differently: toJson() throws BWEncodingError, while
 * fromJson() returns an empty optional. The token cases drive both sides with the same strings, so
 * a change to the token rule has to be made in writer and reader together.
 */
#include "Brindlewick/store/BWSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <limits>

using platform::Instant;

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name without the suffix, which then runs once per row.
class TestSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fractions must come back exactly, because equality has no tolerance. A double near
    // 1.77e9 steps by about 2.4e-7, so .000001 is only some four steps, and a writer that rounded
    // to milliseconds would lose it.
    void fullRoundTripKeepsFractions()
    {
        BWSession session;
        session.accessToken = QStringLiteral("access");
        session.refreshToken = QStringLiteral("refresh");
        session.expiresAt = Instant::fromSecondsSince1970(1765900000.123456);
        session.userID = QStringLiteral("user-1");
        session.updatedAt = Instant::fromSecondsSince1970(1765899000.000001);
        session.origin = BWSession::Origin::native;

        const std::optional<BWSession> read = BWSession::fromJson(session.toJson());
        QVERIFY(read.has_value());
        QCOMPARE(*read, session);
    }

    // Only the access token and the time are set here. keys() returns the names sorted, so the
    // expected list must stay alphabetical; origin appears because it defaults to web and is
    // written even then.
    void minimalSessionWritesOnlyRequiredKeys()
    {
        BWSession session;
        session.accessToken = QStringLiteral("a");
        session.updatedAt = Instant::fromSecondsSince1970(10);
        const QByteArray json = session.toJson();
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QCOMPARE(object.keys(), (QStringList{"accessToken", "origin", "updatedAt"}));
        QCOMPARE(object.value("origin").toString(), QStringLiteral("web"));
        QVERIFY(!json.contains("null"));
        QCOMPARE(BWSession::fromJson(json), std::optional(session));
    }

    void equalityIsExact()
    {
        BWSession a;
        a.accessToken = QStringLiteral("t");
        a.updatedAt = Instant::fromSecondsSince1970(1);
        BWSession b = a;
        QCOMPARE(a, b);
        b.updatedAt = Instant::fromSecondsSince1970(1.0000001);
        QVERIFY(!(a == b));
        b = a;
        b.refreshToken = QString();
        QVERIFY(!(a == b)); // absent differs from an empty text
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("integral instants")
            << QByteArray(R"({"accessToken":"a","updatedAt":5,"origin":"native"})") << true;
        // For an optional field null means absent, yet a value of the wrong type there, as in the
        // userID row below, refuses the whole session.
        QTest::newRow("null optionals read as absent") << QByteArray(
            R"({"accessToken":"a","updatedAt":5,"origin":"web","refreshToken":null,"expiresAt":null,"userID":null})")
                                                       << true;
        QTest::newRow("unknown key ignored")
            << QByteArray(R"({"accessToken":"a","updatedAt":5,"origin":"web","extra":[1]})") << true;
        QTest::newRow("origin unknown") << QByteArray(R"({"accessToken":"a","updatedAt":5,"origin":"widget"})")
                                        << false;
        QTest::newRow("updatedAt missing") << QByteArray(R"({"accessToken":"a","origin":"web"})") << false;
        QTest::newRow("accessToken null")
            << QByteArray(R"({"accessToken":null,"updatedAt":5,"origin":"web"})") << false;
        QTest::newRow("instant as string")
            << QByteArray(R"({"accessToken":"a","updatedAt":"5","origin":"web"})") << false;
        QTest::newRow("number for string")
            << QByteArray(R"({"accessToken":"a","updatedAt":5,"origin":"web","userID":7})") << false;
        QTest::newRow("keys are case sensitive")
            << QByteArray(R"({"AccessToken":"a","updatedAt":5,"origin":"web"})") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("not json") << QByteArray("session") << false;
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QCOMPARE(BWSession::fromJson(json).has_value(), readable);
    }

    // A well-formed token has at least one character from the ASCII letters, digits and -._~+/ and
    // may end in = signs. "==" fails for want of such a character, "a=b" because = comes before
    // the end.
    void tokensAreWrittenAndReadOnlyWhenWellFormed_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("JWT") << "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2ln" << true;
        QTest::newRow("every allowed character") << "azAZ09-._~+/==" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("only padding") << "==" << false;
        QTest::newRow("padding inside") << "a=b" << false;
        QTest::newRow("CR LF") << "tok\r\nX-Injected: 1" << false;
        QTest::newRow("space") << "tok en" << false;
        QTest::newRow("quote") << "tok\"" << false;
        QTest::newRow("comma") << "a,b" << false;
        // This is a letter in Unicode, so a check built on QChar::isLetter() would let it through.
        QTest::newRow("beyond ASCII") << "t\u00f6k" << false;
        QTest::newRow("unpaired surrogate") << QString(QChar(0xd800)) + QStringLiteral("tok") << false;
    }

    // What the writer writes the reader reads back, and what the reader
    // refuses the writer never writes: in either token's place.
    void tokensAreWrittenAndReadOnlyWhenWellFormed()
    {
        QFETCH(QString, token);
        QFETCH(bool, wellFormed);
        QCOMPARE(BWSession::isWellFormedToken(token), wellFormed);
        for (const bool asRefresh : {false, true}) {
            BWSession session;
            session.accessToken = asRefresh ? QStringLiteral("access") : token;
            if (asRefresh)
                session.refreshToken = token;
            session.updatedAt = Instant::fromSecondsSince1970(5);
            // An empty refresh token renews nothing and harms nothing.
            const bool accepted = wellFormed || (asRefresh && token.isEmpty());
            if (accepted) {
                // For the empty refresh token this also asks that it comes back present and empty,
                // since equality tells that from absent.
                QCOMPARE(BWSession::fromJson(session.toJson()), std::optional(session));
            } else {
                QVERIFY_THROWS_EXCEPTION(BWEncodingError, session.toJson());
            }

            // An item that another writer left holds to the same rule.
            QJsonObject stored{{QStringLiteral("accessToken"), session.accessToken},
                               {QStringLiteral("updatedAt"), 5},
                               {QStringLiteral("origin"), QStringLiteral("web")}};
            if (asRefresh)
                stored.insert(QStringLiteral("refreshToken"), token);
            QCOMPARE(BWSession::fromJson(QJsonDocument(stored).toJson()).has_value(), accepted);
        }
    }

    // The reader refuses half a surrogate pair in any text; the writer never
    // writes one.
    void aUserIDWithHalfASurrogatePairIsNeverWritten()
    {
        BWSession session;
        session.accessToken = QStringLiteral("a");
        session.userID = QStringLiteral("user-") + QChar(0xdc00);
        session.updatedAt = Instant::fromSecondsSince1970(5);
        QVERIFY_THROWS_EXCEPTION(BWEncodingError, session.toJson());
        // U+1F600 takes two UTF-16 units, D83D and DE00, so this is a whole pair and must pass.
        session.userID = QStringLiteral("user-\U0001F600");
        QCOMPARE(BWSession::fromJson(session.toJson()), std::optional(session));
    }

    // JSON has no number for infinity, so the writer has to refuse it.
    void nonFiniteInstantIsAnEncodingError()
    {
        BWSession session;
        session.accessToken = QStringLiteral("a");
        session.updatedAt = Instant::fromSecondsSince1970(std::numeric_limits<double>::infinity());
        QVERIFY_THROWS_EXCEPTION(BWEncodingError, session.toJson());
    }
};

// The .moc file included next holds the meta-object code that Q_OBJECT needs when the class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
