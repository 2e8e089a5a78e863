// A whole working day from the fake service, compared with the snapshot a
// person has read and agrees with (fixtures/workday-snapshot.json).
#include "Brindlewick/store/SnapshotFile.h"
#include "SnapshotTestSupport.h"

#include <QFile>
#include <QTest>

using namespace platform;

// Covers the whole way from fixture file through capture to the encoded snapshot, so a change in
// any fetcher or in the encoding can show up here.
class TestSnapshotWorkday : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workdayGivesTheAgreedSnapshot()
    {
        const std::optional<bwfake::Fixture> fixture =
            bwfake::Fixture::fromFile(QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
        QVERIFY(fixture);
        SnapshotWorld world(*fixture);
        QVERIFY(world.started);

        BWSnapshot snapshot;
        QVERIFY_OK(QCoro::waitFor(captureSnapshot(world.client(), &snapshot)));
        // Encoded and parsed again, so that the comparison is between JSON values and ignores
        // spacing and the order of keys.
        const QJsonDocument actual = QJsonDocument::fromJson(encodeSnapshot(snapshot));

        const QString expectedPath = QStringLiteral(BW_SNAPSHOT_FIXTURES "/workday-snapshot.json");
        // With this variable set, the expected file is overwritten before it is read, so the
        // comparison below proves nothing in that run. `out` closes at the end of the block, which
        // writes its data out before the file is opened again.
        if (qEnvironmentVariableIsSet("BW_WRITE_EXPECTED")) {
            QFile out(expectedPath);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(actual.toJson(QJsonDocument::Indented));
        }
        QFile expectedFile(expectedPath);
        QVERIFY2(expectedFile.open(QIODevice::ReadOnly), qPrintable(expectedPath));
        const QJsonDocument expected = QJsonDocument::fromJson(expectedFile.readAll());
        if (actual != expected)
            qWarning().noquote() << actual.toJson(QJsonDocument::Indented);
        QCOMPARE(actual, expected);

        // A cold refresh stays within its request budget.
        QVERIFY(world.fake.requestCount() <= 14);
    }
};

QTEST_GUILESS_MAIN(TestSnapshotWorkday)
#include "tst_snapshot_workday.moc"
