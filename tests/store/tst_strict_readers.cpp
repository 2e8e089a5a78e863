#include "Brindlewick/store/BWJWT.h"
#include "Brindlewick/store/BWSession.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "support/JsonConformance.h"

#include <QTest>

// The session item, the snapshot file and the token payload are read with
// the strict JSON reader: each refuses what it refuses and takes what it
// takes, wherever the value sits.
class TestStrictReaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sessionItem_data() { addJsonConformanceRows(); }
    void sessionItem()
    {
        QFETCH(QByteArray, fragment);
        QFETCH(bool, valid);
        const QByteArray json = R"({"accessToken":"a","updatedAt":1,"origin":"web","unknown":)" + fragment + "}";
        QCOMPARE(BWSession::fromJson(json).has_value(), valid);
    }

    void snapshotFile_data() { addJsonConformanceRows(); }
    void snapshotFile()
    {
        QFETCH(QByteArray, fragment);
        QFETCH(bool, valid);
        const QByteArray json = R"({"fetchedAt":"2026-01-01T00:00:00Z","tasksToday":[],"overdueCount":0,)"
                                R"("upcomingMeetings":[],"approvals":[],"approvalsCount":0,"unknown":)"
            + fragment + "}";
        QCOMPARE(decodeSnapshot(json).has_value(), valid);
    }

    void tokenPayload_data() { addJsonConformanceRows(); }
    void tokenPayload()
    {
        QFETCH(QByteArray, fragment);
        QFETCH(bool, valid);
        const QByteArray payload = R"({"sub":"u","unknown":)" + fragment + "}";
        const QString token = QStringLiteral("eyJhbGciOiJub25lIn0.")
            + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
            + QStringLiteral(".");
        const std::optional<BWJWT::Claims> claims = BWJWT::decode(token);
        QCOMPARE(claims.has_value(), valid);
        if (claims)
            QCOMPARE(claims->subject, std::optional(QStringLiteral("u")));
    }

    // A value at the top that is not an object is valid JSON, and still no
    // session, snapshot or claims.
    void scalarRootsAreNotRecords_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("number") << QByteArray("3");
        QTest::newRow("string") << QByteArray(R"("x")");
        QTest::newRow("array") << QByteArray("[]");
    }
    void scalarRootsAreNotRecords()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!BWSession::fromJson(json));
        QVERIFY(!decodeSnapshot(json));
    }
};

QTEST_GUILESS_MAIN(TestStrictReaders)
#include "tst_strict_readers.moc"
