// The widget extension's variant: the token-renewal reply decodes with only
// bwapi_refresh_widget linked (no wrappers, no other records).

#include "Brindlewick/service/api/BWAPIRefreshResponse.h"
#include "Brindlewick/store/BWDataError.h"

#include <QTest>

class TestAPIRefreshWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesRenewal()
    {
        // Access_Token still lands in accessToken because keys are converted before matching. The
        // null token leaves an empty optional, and expires_in plays no part in the checks.
        const BWAPI::RefreshResponse reply = BWAPI::decodeReply<BWAPI::RefreshResponse>(
            R"({"Access_Token":"a.b.c","refresh_token":null,"user":{"id":"u-1"},"expires_in":3600})");
        QCOMPARE(reply.accessToken, std::optional<QString>(QStringLiteral("a.b.c")));
        QVERIFY(!reply.refreshToken);
        QVERIFY(reply.user);
        QCOMPARE(reply.user->id, std::optional<QString>(QStringLiteral("u-1")));
    }

    void failsAsDecoding()
    {
        try {
            BWAPI::decodeReply<BWAPI::RefreshResponse>(R"({"access_token":"t","user":"u-1"})");
            // Reached only when decodeReply() returns normally. Without it, a reply that wrongly
            // decodes would let the test pass, since the catch block holds the only other check.
            QFAIL("a user that is not an object must fail the reply");
        } catch (const BWDataError& error) {
            QCOMPARE(error.kind(), BWDataError::Kind::decoding);
        }
    }
};

QTEST_GUILESS_MAIN(TestAPIRefreshWidget)
#include "tst_api_refresh_widget.moc"
