/*
 * Checks which tokens BWJWT::decode() can read and which claims it takes from them. Decoding looks
 * at the middle segment alone: it judges neither the signature nor the expiry, so a decoded token
 * proves nothing about who issued it. An unreadable payload gives no claims at all, while a claim
 * of the wrong type is merely absent. Each data row goes through decode(), which compares
 * readability first and then the two claims.
 */
#include "Brindlewick/store/BWJWT.h"
#include "support/TestTokens.h"

#include <QTest>

using platform::Instant;

namespace {
QString token(const QByteArray& payloadJson)
{
    return unsignedToken(payloadJson, QStringLiteral("c2ln"));
}
} // namespace

class TestJWT : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("subject"); // "<none>" for absent
        QTest::addColumn<double>("expiresAt"); // NaN for absent

        // NaN marks an absent expiry because any ordinary number, zero included, could be a real
        // one.
        const double none = qQNaN();
        const QString noSub = QStringLiteral("<none>");
        QTest::newRow("sub and exp") << token(R"({"sub":"u-1","exp":1700000000})") << true << "u-1" << 1700000000.0;
        QTest::newRow("fractional exp kept") << token(R"({"exp":1700000000.25})") << true << noSub << 1700000000.25;
        // A string of digits is not converted. The expiry is absent, yet the token stays readable
        // and keeps its subject.
        QTest::newRow("exp as digit string") << token(R"({"sub":"u","exp":"1700000000"})") << true << "u" << none;
        QTest::newRow("sub as number") << token(R"({"sub":42,"exp":5})") << true << noSub << 5.0;
        QTest::newRow("empty object") << token("{}") << true << noSub << none;
        // Valid JSON, but claims need an object at the top level.
        QTest::newRow("array payload") << token("[1,2]") << false << noSub << none;
        QTest::newRow("not json") << token("not json") << false << noSub << none;
        QTest::newRow("no dot") << QStringLiteral("abcdef") << false << noSub << none;
        QTest::newRow("unsigned, empty signature")
            << (QStringLiteral("eyJhbGciOiJub25lIn0.") + base64url(R"({"sub":"u"})") + QStringLiteral(".")) << true
            << "u" << none;
        // A token is exactly three segments; empty ones count, so no other
        // segment can stand in for the payload.
        QTest::newRow("two pieces, no signature")
            << (QStringLiteral("eyJhbGciOiJub25lIn0.") + base64url(R"({"sub":"two"})")) << false << noSub << none;
        QTest::newRow("empty payload, claims in the signature")
            << (QStringLiteral("eyJhbGciOiJub25lIn0..") + base64url(R"({"sub":"intruder"})")) << false << noSub << none;
        // Splits into six segments: two empty, "h", another empty one, the claims and a last empty
        // one.
        QTest::newRow("dots at the ends and doubled")
            << (QStringLiteral("..h..") + base64url(R"({"sub":"x"})") + QStringLiteral(".")) << false << noSub << none;
        QTest::newRow("four segments") << (token(R"({"sub":"x"})") + QStringLiteral(".more")) << false << noSub << none;
        // The header is not needed to read the claims, so it may be empty here or the bare letter
        // "h" in other rows.
        QTest::newRow("empty header") << (QStringLiteral(".") + base64url(R"({"sub":"p"})") + QStringLiteral(".c2ln"))
                                      << true << "p" << none;
        // Five characters leave a remainder of one after groups of four, which no base64 text can
        // have, since one character holds just 6 bits.
        QTest::newRow("remainder of one") << QStringLiteral("h.abcde.s") << false << noSub << none;
        QTest::newRow("whitespace in payload")
            << (QStringLiteral("h.") + base64url(R"({"sub":"a"})").insert(4, QLatin1Char(' ')) + QStringLiteral(".s"))
            << false << noSub << none;
        QTest::newRow("base64url alphabet")
            << token("{\"sub\":\"?\?>>\"}") << true << "?\?>>" << none; // encodes with '-' and '_'
    }

    void decode()
    {
        QFETCH(QString, token);
        QFETCH(bool, readable);
        QFETCH(QString, subject);
        QFETCH(double, expiresAt);

        const std::optional<BWJWT::Claims> claims = BWJWT::decode(token);
        QCOMPARE(claims.has_value(), readable);
        // Unreadable rows end here, so their subject and expiry columns are only fillers.
        if (!claims)
            return;
        if (subject == QLatin1String("<none>"))
            QVERIFY(!claims->subject);
        else
            QCOMPARE(claims->subject, std::optional<QString>(subject));
        // NaN is unequal even to itself, so it has to be asked for with qIsNaN().
        if (qIsNaN(expiresAt))
            QVERIFY(!claims->expiresAt);
        else
            QCOMPARE(claims->expiresAt, std::optional(Instant::fromSecondsSince1970(expiresAt)));
    }

    void paddingOfTwoDecodes()
    {
        // {"a":1} is 7 bytes: its base64 is 10 characters and needs "==".
        const QString payload = base64url(R"({"a":1})");
        QCOMPARE(payload.size() % 4, 2);
        const auto claims = BWJWT::decode(QStringLiteral("h.") + payload + QStringLiteral(".s"));
        QVERIFY(claims.has_value());
        QVERIFY(!claims->subject && !claims->expiresAt);
    }

    // An expiry one second into 1970 is long past, yet the claim is returned as it stands; judging
    // it is left to the caller.
    void expiredTokenStillDecodes()
    {
        const auto claims = BWJWT::decode(token(R"({"exp":1})"));
        QVERIFY(claims && claims->expiresAt == Instant::fromSecondsSince1970(1));
    }
};

QTEST_GUILESS_MAIN(TestJWT)
#include "tst_jwt.moc"
