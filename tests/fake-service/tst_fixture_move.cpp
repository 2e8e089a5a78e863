// A fixture moved to another day: days and date-times move by whole days to
// the client's today, date-times keep their own offset, times of day stay as
// written at any hour, and other text is left alone.

#include "tools/fake-service/FixtureMove.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTest>

using bwfake::Fixture;

namespace {

// For texts the tests themselves supply and expect to load. It aborts on a bad one, since a helper
// that returns a value cannot use QVERIFY, and a broken fixture would make each result below
// meaningless.
Fixture fixtureFrom(const QByteArray& json)
{
    QString error;
    std::optional<Fixture> fixture = Fixture::fromJson(json, &error);
    if (!fixture)
        qFatal("test fixture does not load: %s", qPrintable(error));
    return *fixture;
}

// One sample of each form a time can take: a bare day, an offset, Z, milliseconds, a due time with
// and without seconds, and null. read_at is the moment the rest is measured from. The same date
// also stands in about and in a title, where it is plain text and has to survive the move.
const QByteArray day = R"({
  "about": "Read at 2026-12-16T10:00:00+01:00",
  "read_at": "2026-12-16T10:00:00+01:00",
  "tasks": [{"id": "t1", "title": "Due 2026-12-16", "due_date": "2026-12-16", "due_time": "14:00", "status": "pending",
             "completed_at": "2026-12-16T08:00:00Z"},
            {"id": "t3", "title": "With seconds", "due_date": "2026-12-16", "due_time": "16:00:00"},
            {"id": "t2", "title": "Some time that day", "due_date": "2026-12-16", "due_time": null}],
  "events": [
    {"id": "soon", "title": "Soon", "start_time": "2026-12-16T10:30:00+01:00", "end_time": "2026-12-16T11:00:00+01:00"},
    {"id": "week", "title": "Week", "is_all_day": true, "start_time": "2026-12-14T00:00:00+01:00",
     "end_time": "2026-12-19T00:00:00+01:00"}
  ],
  "inbox": [{"id": "i1", "received_at": "2026-12-16T08:42:32.794Z"}],
  "preps": {"soon": {"related_tasks": [{"id": "t1", "due_date": "2026-12-16"}]}}
})";

// 2027-03-02T15:20:37Z: 76 days, 6 h 20 min 37 s after the reading moment.
constexpr qint64 later = 1804000837000;

// Deliberately at another time of day than read_at. Adding the elapsed time would turn the 10:30
// start into 16:50:37; moving by 76 whole days keeps it at 10:30.
QDateTime laterUtc()
{
    return QDateTime::fromMSecsSinceEpoch(later, Qt::UTC);
}

} // namespace

// Each test loads a small fixture from text, moves it with movedFixture() and compares what comes
// out, through toJson() or the fixture's own members. Nothing is shared between tests but the
// constants above, and the client's time is always passed in, so the results do not depend on the
// day of the run.
class TestFixtureMove : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row names one value by list, record id and key. With 76 days between 16 December and 2
    // March, the week's start two days before the reading day lands on 28 February, and its end
    // three days after it on 5 March.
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
        row("due time as written", "tasks", "t1", "due_time", "14:00");
        row("due time with seconds as written", "tasks", "t3", "due_time", "16:00:00");
        row("Z stays Z", "tasks", "t1", "completed_at", "2027-03-02T08:00:00Z");
        row("offset kept", "events", "soon", "start_time", "2027-03-02T10:30:00+01:00");
        row("milliseconds kept", "inbox", "i1", "received_at", "2027-03-02T08:42:32.794Z");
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
        // Stays empty if no record has the id, so a misspelt row compares an empty string and
        // fails.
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
        // The task inside the prep is a copy of its own and not a reference to the one in the task
        // list, so the move has to reach down into nested arrays to change it.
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

    // At any hour of the client's day the fixture's day is that day, at the
    // times written: nothing moves past midnight, and the client's day can
    // differ from the fixture's own (early in the morning in another zone).
    void theDayIsTheClientsTodayAtAnyHour_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("today");
        const auto at = [](int hour, int minute, int offsetHours) {
            return QDateTime(QDate(2027, 3, 2), QTime(hour, minute, 37), Qt::OffsetFromUTC, offsetHours * 3600);
        };
        // 00:06 at +01:00 is still 23:06 on 1 March in UTC, so this row fails if the day is taken
        // from the UTC time.
        QTest::newRow("just after midnight") << at(0, 6, 1) << QStringLiteral("2027-03-02");
        QTest::newRow("the reading hour") << at(10, 0, 1) << QStringLiteral("2027-03-02");
        QTest::newRow("late at night") << at(23, 50, 1) << QStringLiteral("2027-03-02");
        // The same instant as 15:20:37 UTC, seen at +10:00, is 01:20:37 on 3 March. The day has to
        // come from the offset that now carries.
        QTest::newRow("another zone's next day")
            << at(15, 20, 0).toOffsetFromUtc(10 * 3600) << QStringLiteral("2027-03-03");
    }
    void theDayIsTheClientsTodayAtAnyHour()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, today);
        const Fixture moved = bwfake::movedFixture(fixtureFrom(day), now);
        for (const QJsonValue& task : moved.toJson().value(QStringLiteral("tasks")).toArray())
            QCOMPARE(task.toObject().value(QStringLiteral("due_date")).toString(), today);
        QCOMPARE(moved.tasks.at(0).value(QStringLiteral("due_time")).toString(), QStringLiteral("14:00"));
        // The day follows the client, but the offset stays the fixture's: in the last row this is
        // 2027-03-03T10:30:00+01:00, although the client is at +10:00.
        QCOMPARE(moved.events.at(0).value(QStringLiteral("start_time")).toString(),
                 today + QStringLiteral("T10:30:00+01:00"));
    }

    // Without read_at there is no day to count from, so the move changes nothing, not even a date
    // it could recognise.
    void aFixtureWithoutAReadingMomentStaysAsWritten()
    {
        const Fixture fixture = fixtureFrom(R"({"tasks": [{"id": "t1", "due_date": "2026-12-16"}]})");
        QCOMPARE(bwfake::movedFixture(fixture, laterUtc()).toJson(), fixture.toJson());
    }

    // Without an offset the text names no single instant, and so no certain day to measure from.
    // Loading fails instead of assuming a zone, and the message has to name the key at fault.
    void refusesAReadingMomentWithoutAZone()
    {
        QString error;
        QVERIFY(!Fixture::fromJson(R"({"read_at": "2026-12-16T10:00:00"})", &error));
        QVERIFY2(error.contains(QLatin1String("read_at")), qPrintable(error));
    }
};

// Uses no GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestFixtureMove)
#include "tst_fixture_move.moc"
