// A fixture moved to another day: date-times keep their distance from now
// and their own offset, days follow the client's today, all-day records
// stay on whole days, and other text is left alone.

#include "tools/fake-service/FixtureMove.h"

#include <QJsonArray>
#include <QTest>

using bwfake::Fixture;

namespace {

Fixture fixtureFrom(const QByteArray& json)
{
    QString error;
    std::optional<Fixture> fixture = Fixture::fromJson(json, &error);
    if (!fixture)
        qFatal("test fixture does not load: %s", qPrintable(error));
    return *fixture;
}

const QByteArray day = R"({
  "about": "Read at 2026-12-16T10:00:00+01:00",
  "read_at": "2026-12-16T10:00:00+01:00",
  "tasks": [{"id": "t1", "title": "Due 2026-12-16", "due_date": "2026-12-16", "due_time": "14:00", "status": "pending",
             "completed_at": "2026-12-16T08:00:00Z"}],
  "events": [
    {"id": "soon", "title": "Soon", "start_time": "2026-12-16T10:30:00+01:00", "end_time": "2026-12-16T11:00:00+01:00"},
    {"id": "week", "title": "Week", "is_all_day": true, "start_time": "2026-12-14T00:00:00+01:00",
     "end_time": "2026-12-19T00:00:00+01:00"}
  ],
  "inbox": [{"id": "i1", "received_at": "2026-12-16T08:42:32.794Z"}],
  "preps": {"soon": {"related_tasks": [{"id": "t1", "due_date": "2026-12-16"}]}}
})";

// 2027-03-02T15:20:00Z: 76 days, 6 h 20 min after the reading moment.
constexpr qint64 later = 1804000800000;

} // namespace

class TestFixtureMove : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void movesEveryTimeAndDay_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day") << "tasks"
                             << "t1"
                             << "due_date"
                             << "2027-03-02";
        QTest::newRow("time of day is not a date-time") << "tasks"
                                                        << "t1"
                                                        << "due_time"
                                                        << "14:00";
        QTest::newRow("Z stays Z") << "tasks"
                                   << "t1"
                                   << "completed_at"
                                   << "2027-03-02T14:20:00Z";
        QTest::newRow("offset kept") << "events"
                                     << "soon"
                                     << "start_time"
                                     << "2027-03-02T16:50:00+01:00";
        QTest::newRow("milliseconds kept") << "inbox"
                                           << "i1"
                                           << "received_at"
                                           << "2027-03-02T15:02:32.794Z";
        QTest::newRow("all-day start on whole days") << "events"
                                                     << "week"
                                                     << "start_time"
                                                     << "2027-02-28T00:00:00+01:00";
        QTest::newRow("all-day end on whole days") << "events"
                                                   << "week"
                                                   << "end_time"
                                                   << "2027-03-05T00:00:00+01:00";
        QTest::newRow("text untouched") << "tasks"
                                        << "t1"
                                        << "title"
                                        << "Due 2026-12-16";
    }
    void movesEveryTimeAndDay()
    {
        QFETCH(QString, list);
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const Fixture moved = bwfake::movedFixture(fixtureFrom(day), later, QDate(2027, 3, 2));
        const QJsonObject json = moved.toJson();
        QJsonObject record;
        for (const QJsonValue& item : json.value(list).toArray()) {
            if (item.toObject().value(QStringLiteral("id")).toString() == id)
                record = item.toObject();
        }
        QCOMPARE(record.value(key).toString(), expected);
    }

    void movesNestedRecordsAndKeepsTheDescription()
    {
        const Fixture moved = bwfake::movedFixture(fixtureFrom(day), later, QDate(2027, 3, 2));
        QCOMPARE(moved.preps.value(QStringLiteral("soon"))
                     .value(QStringLiteral("related_tasks"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("due_date"))
                     .toString(),
                 QStringLiteral("2027-03-02"));
        QCOMPARE(moved.about, QStringLiteral("Read at 2026-12-16T10:00:00+01:00"));
    }

    // The client's day can differ from the fixture's own (late in the
    // evening in another zone): days follow the client.
    void daysFollowTheClientsToday()
    {
        const Fixture moved = bwfake::movedFixture(fixtureFrom(day), later, QDate(2027, 3, 3));
        QCOMPARE(moved.tasks.at(0).value(QStringLiteral("due_date")).toString(), QStringLiteral("2027-03-03"));
    }

    void aFixtureWithoutAReadingMomentStaysAsWritten()
    {
        const Fixture fixture = fixtureFrom(R"({"tasks": [{"id": "t1", "due_date": "2026-12-16"}]})");
        QCOMPARE(bwfake::movedFixture(fixture, later, QDate(2027, 3, 2)).toJson(), fixture.toJson());
    }

    void refusesAReadingMomentWithoutAZone()
    {
        QString error;
        QVERIFY(!Fixture::fromJson(R"({"read_at": "2026-12-16T10:00:00"})", &error));
        QVERIFY2(error.contains(QLatin1String("read_at")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestFixtureMove)
#include "tst_fixture_move.moc"
