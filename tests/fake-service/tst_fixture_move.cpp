// A fixture moved to another day: date-times keep their distance from now
// and their own offset, days follow the client's today, due times keep their
// distance from now on the client's clock, all-day records stay on whole
// days, and other text is left alone.

#include "tools/fake-service/FixtureMove.h"

#include <QDateTime>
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
             "completed_at": "2026-12-16T08:00:00Z"},
            {"id": "t2", "title": "Some time that day", "due_date": "2026-12-16", "due_time": null}],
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

QDateTime laterUtc()
{
    return QDateTime::fromMSecsSinceEpoch(later, Qt::UTC);
}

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
        const auto row = [](const char* name, const char* list, const char* id, const char* key, const char* value) {
            QTest::newRow(name) << QString::fromLatin1(list) << QString::fromLatin1(id) << QString::fromLatin1(key)
                                << QString::fromLatin1(value);
        };
        row("day", "tasks", "t2", "due_date", "2027-03-02");
        row("day of a due time", "tasks", "t1", "due_date", "2027-03-02");
        row("due time keeps its distance from now", "tasks", "t1", "due_time", "19:20");
        row("Z stays Z", "tasks", "t1", "completed_at", "2027-03-02T14:20:00Z");
        row("offset kept", "events", "soon", "start_time", "2027-03-02T16:50:00+01:00");
        row("milliseconds kept", "inbox", "i1", "received_at", "2027-03-02T15:02:32.794Z");
        row("all-day start on whole days", "events", "week", "start_time", "2027-02-28T00:00:00+01:00");
        row("all-day end on whole days", "events", "week", "end_time", "2027-03-05T00:00:00+01:00");
        row("text untouched", "tasks", "t1", "title", "Due 2026-12-16");
    }
    void movesEveryTimeAndDay()
    {
        QFETCH(QString, list);
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const Fixture moved = bwfake::movedFixture(fixtureFrom(day), laterUtc());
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
        const Fixture moved = bwfake::movedFixture(fixtureFrom(day), laterUtc());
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

    // The client's day can differ from the fixture's own (early in the
    // morning in another zone): days and due times follow the client's clock.
    void daysFollowTheClientsToday()
    {
        const Fixture moved =
            bwfake::movedFixture(fixtureFrom(day), QDateTime::fromMSecsSinceEpoch(later, Qt::OffsetFromUTC, 10 * 3600));
        QCOMPARE(moved.tasks.at(1).value(QStringLiteral("due_date")).toString(), QStringLiteral("2027-03-03"));
        QCOMPARE(moved.tasks.at(0).value(QStringLiteral("due_date")).toString(), QStringLiteral("2027-03-03"));
        QCOMPARE(moved.tasks.at(0).value(QStringLiteral("due_time")).toString(), QStringLiteral("05:20"));
    }

    void aFixtureWithoutAReadingMomentStaysAsWritten()
    {
        const Fixture fixture = fixtureFrom(R"({"tasks": [{"id": "t1", "due_date": "2026-12-16"}]})");
        QCOMPARE(bwfake::movedFixture(fixture, laterUtc()).toJson(), fixture.toJson());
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
