/*
 * Checks how a calendar turns instants into wall-clock fields and back, and the day and hour steps
 * that rest on this, with the weight on clock changes. The table tests come in pairs: Qt Test
 * calls the slot ending in _data to fill a table, then runs the slot of the same name once per
 * row. There QFETCH reads a column by name, and its type must match the one given to addColumn.
 * Results are compared as text, so a failure prints readable times.
 */
#include "MappingTestSupport.h"

#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Clock.h"

#include <QTest>

using namespace MappingTest;
using platform::Instant;
using namespace Qt::StringLiterals;

namespace {
QString describe(const BWWallClock& wall)
{
    // %lld takes a long long, and a variadic call does not convert its arguments to fit the
    // format, so the year is cast. The padding makes year 1 come out as 0001, which the
    // distant-past row expects.
    return QString::asprintf("%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(wall.year), wall.month, wall.day,
                             wall.hour, wall.minute, wall.second);
}
} // namespace

class TestMappingCalendar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The instant is a double of seconds rather than text, so that the row for -0.5 can share the
    // table with the dated rows.
    void wallClock_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<double>("instant");
        QTest::addColumn<QString>("expected");

        // Berlin is one hour ahead of UTC until 01:00Z, then two: 00:59:59Z reads 01:59:59 and one
        // second later the clock reads 03:00:00. No instant of this day reads 02:xx.
        QTest::newRow("Berlin, last second before the spring change")
            << QByteArray("Europe/Berlin") << at(u"2026-03-29T00:59:59Z"_s).secondsSince1970()
            << u"2026-03-29 01:59:59"_s;
        QTest::newRow("Berlin, the spring change")
            << QByteArray("Europe/Berlin") << at(u"2026-03-29T01:00:00Z"_s).secondsSince1970()
            << u"2026-03-29 03:00:00"_s;
        // 00:30Z at two hours ahead and 01:30Z at one hour ahead both read 02:30. The wall clock
        // alone therefore cannot tell these two instants apart, which is why the reverse
        // conversion needs a rule for the choice.
        QTest::newRow("Berlin, first 02:30 of the autumn change")
            << QByteArray("Europe/Berlin") << at(u"2026-10-25T00:30:00Z"_s).secondsSince1970()
            << u"2026-10-25 02:30:00"_s;
        QTest::newRow("Berlin, second 02:30 of the autumn change")
            << QByteArray("Europe/Berlin") << at(u"2026-10-25T01:30:00Z"_s).secondsSince1970()
            << u"2026-10-25 02:30:00"_s;
        // Kathmandu is 5:45 ahead, so 18:15Z plus 5:45 is midnight and the year turns over. An
        // offset cut to whole hours would still give 2025.
        QTest::newRow("quarter-hour offset")
            << QByteArray("Asia/Kathmandu") << at(u"2025-12-31T18:15:00Z"_s).secondsSince1970()
            << u"2026-01-01 00:00:00"_s;
        // Seconds must be rounded down, not toward zero: -0.5 becomes -1, which is 23:59:59.
        // Cutting off the fraction would give 0 and show 1970-01-01 00:00:00.
        QTest::newRow("half a second before 1970 drops toward the past")
            << QByteArray("UTC") << -0.5 << u"1969-12-31 23:59:59"_s;
        QTest::newRow("the distant past")
            << QByteArray("UTC") << BWDistantPast.secondsSince1970() << u"0001-01-01 00:00:00"_s;
    }

    void wallClock()
    {
        QFETCH(QByteArray, zone);
        QFETCH(double, instant);
        QFETCH(QString, expected);
        QCOMPARE(describe(calendarIn(zone).wallClock(Instant::fromSecondsSince1970(instant))), expected);
    }

    // The reverse direction, with three rules: a time that exists once maps to its instant, a
    // skipped time maps to the moment of the jump, and a repeated time maps to its first
    // occurrence. Fields that name no real date or time give "none".
    void instantFromWallClock_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");

        const QByteArray berlin("Europe/Berlin");
        QTest::newRow("ordinary winter time") << berlin << 2026 << 1 << 15 << 9 << 30 << u"2026-01-15T08:30:00Z"_s;
        QTest::newRow("ordinary summer time") << berlin << 2026 << 7 << 15 << 9 << 30 << u"2026-07-15T07:30:00Z"_s;
        QTest::newRow("before the skipped hour") << berlin << 2026 << 3 << 29 << 1 << 59 << u"2026-03-29T00:59:00Z"_s;
        // 02:30 does not exist on this day. The answer is the change itself, 01:00Z, and not
        // 01:30Z, which would be 02:30 pushed on by an hour to 03:30.
        QTest::newRow("skipped: the moment the clocks jump to")
            << berlin << 2026 << 3 << 29 << 2 << 30 << u"2026-03-29T01:00:00Z"_s;
        QTest::newRow("after the skipped hour") << berlin << 2026 << 3 << 29 << 3 << 0 << u"2026-03-29T01:00:00Z"_s;
        // Of the two candidates, 00:30Z and 01:30Z, the earlier one is expected.
        QTest::newRow("repeated: the first occurrence")
            << berlin << 2026 << 10 << 25 << 2 << 30 << u"2026-10-25T00:30:00Z"_s;
        QTest::newRow("after the repeated hour") << berlin << 2026 << 10 << 25 << 3 << 0 << u"2026-10-25T02:00:00Z"_s;
        // The clocks go from 00:00 straight to 01:00 at 04:00Z, so this day has no midnight and
        // the first existing time stands in for it.
        QTest::newRow("midnight skipped in Santiago")
            << QByteArray("America/Santiago") << 2026 << 9 << 6 << 0 << 0 << u"2026-09-06T04:00:00Z"_s;
        // Apia crossed the date line by leaving out 30 December 2011. The gap is 24 hours long,
        // yet the same rule holds: noon of the missing day gives the instant of the jump, 10:00Z.
        QTest::newRow("a whole day skipped in Apia")
            << QByteArray("Pacific/Apia") << 2011 << 12 << 30 << 12 << 0 << u"2011-12-30T10:00:00Z"_s;
        QTest::newRow("leap day") << berlin << 2024 << 2 << 29 << 0 << 0 << u"2024-02-28T23:00:00Z"_s;
        // Out-of-range fields are refused, not carried over: 29 February 2025 must not become 1
        // March, nor month 13 January of the next year.
        QTest::newRow("no leap day") << berlin << 2025 << 2 << 29 << 0 << 0 << u"none"_s;
        QTest::newRow("30 February") << berlin << 2026 << 2 << 30 << 0 << 0 << u"none"_s;
        QTest::newRow("month 13") << berlin << 2026 << 13 << 1 << 0 << 0 << u"none"_s;
        QTest::newRow("month 0") << berlin << 2026 << 0 << 1 << 0 << 0 << u"none"_s;
        QTest::newRow("day 0") << berlin << 2026 << 1 << 0 << 0 << 0 << u"none"_s;
        QTest::newRow("hour 24") << berlin << 2026 << 1 << 1 << 24 << 0 << u"none"_s;
        QTest::newRow("minute 60") << berlin << 2026 << 1 << 1 << 9 << 60 << u"none"_s;
    }

    void instantFromWallClock()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);
        // Seconds are 0 in all rows. The qualified name picks the support code's describe for
        // instants, not the wall-clock one above.
        QCOMPARE(MappingTest::describe(calendarIn(zone).instant(BWWallClock{year, month, day, hour, minute, 0})),
                 expected);
    }

    void startOfDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("expected");

        const QByteArray berlin("Europe/Berlin");
        // 12:00Z is 14:00 in Berlin, but midnight lies only 13 hours back, at 23:00Z. Subtracting
        // the wall-clock hours would land on 22:00Z, an hour too early.
        QTest::newRow("a 23-hour day") << berlin << u"2026-03-29T12:00:00Z"_s << u"2026-03-28T23:00:00Z"_s;
        // The opposite case: 12:00Z is 13:00 on the wall clock, while midnight, still in summer
        // time, is 14 hours back at 22:00Z.
        QTest::newRow("a 25-hour day") << berlin << u"2026-10-25T12:00:00Z"_s << u"2026-10-24T22:00:00Z"_s;
        QTest::newRow("in the repeated hour") << berlin << u"2026-10-25T01:30:00Z"_s << u"2026-10-24T22:00:00Z"_s;
        // Midnight belongs to the day it opens, so applying startOfDay to its own result changes
        // nothing.
        QTest::newRow("midnight itself") << berlin << u"2026-03-28T23:00:00Z"_s << u"2026-03-28T23:00:00Z"_s;
        QTest::newRow("last second of the day") << berlin << u"2026-03-29T21:59:59Z"_s << u"2026-03-28T23:00:00Z"_s;
        QTest::newRow("midnight skipped: the first instant of the day")
            << QByteArray("America/Santiago") << u"2026-09-06T12:00:00Z"_s << u"2026-09-06T04:00:00Z"_s;
        QTest::newRow("fraction of a second")
            << QByteArray("UTC") << u"2026-03-10T10:00:00.750Z"_s << u"2026-03-10T00:00:00Z"_s;
        // The day is taken from the local date: 20:00Z on the 9th is 05:00 on the 10th in Tokyo,
        // and that day began at 15:00Z on the 9th.
        QTest::newRow("east of UTC, UTC date still the day before")
            << QByteArray("Asia/Tokyo") << u"2026-03-09T20:00:00Z"_s << u"2026-03-09T15:00:00Z"_s;
        // 03:00Z on the 10th is 19:00 on the 9th in Los Angeles, eight hours behind, so the 9th is
        // the day whose midnight is wanted.
        QTest::newRow("west of UTC, UTC date already the day after")
            << QByteArray("America/Los_Angeles") << u"2026-01-10T03:00:00Z"_s << u"2026-01-09T08:00:00Z"_s;
    }

    void startOfDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, instant);
        QFETCH(QString, expected);
        QCOMPARE(MappingTest::describe(calendarIn(zone).startOfDay(at(instant))), expected);
    }

    // A day step keeps the wall-clock time and changes the date, so its length in hours varies.
    // Adding 86400 seconds would miss the first row by an hour.
    void addingDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");

        const QByteArray berlin("Europe/Berlin");
        QTest::newRow("over the spring change: 23 hours")
            << berlin << u"2026-03-28T23:00:00Z"_s << 1 << u"2026-03-29T22:00:00Z"_s;
        QTest::newRow("over the autumn change: 25 hours")
            << berlin << u"2026-10-24T22:00:00Z"_s << 1 << u"2026-10-25T23:00:00Z"_s;
        QTest::newRow("two days from the start of the change day")
            << berlin << u"2026-03-28T23:00:00Z"_s << 2 << u"2026-03-30T22:00:00Z"_s;
        QTest::newRow("back over the spring change")
            << berlin << u"2026-03-29T22:00:00Z"_s << -1 << u"2026-03-28T23:00:00Z"_s;
        // 01:30Z is 02:30 in winter time. The next day has no 02:30, so the step ends at the jump,
        // as in the direct conversion.
        QTest::newRow("into the skipped hour") << berlin << u"2026-03-28T01:30:00Z"_s << 1 << u"2026-03-29T01:00:00Z"_s;
        QTest::newRow("into the repeated hour: first occurrence")
            << berlin << u"2026-10-24T00:30:00Z"_s << 1 << u"2026-10-25T00:30:00Z"_s;
        QTest::newRow("over a year end") << berlin << u"2024-12-31T11:00:00Z"_s << 1 << u"2025-01-01T11:00:00Z"_s;
        QTest::newRow("onto a leap day") << berlin << u"2024-02-28T11:00:00Z"_s << 1 << u"2024-02-29T11:00:00Z"_s;
        // Unlike startOfDay, a day step must carry the 250 milliseconds along.
        QTest::newRow("keeps the fraction")
            << QByteArray("UTC") << u"2026-01-31T10:00:00.250Z"_s << 1 << u"2026-02-01T10:00:00.250Z"_s;
    }

    void addingDays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, instant);
        QFETCH(int, days);
        QFETCH(QString, expected);
        QCOMPARE(MappingTest::describe(calendarIn(zone).addingDays(at(instant), days)), expected);
    }

    void addingHours_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("expected");

        // Berlin: wall-clock hours, so 18:00 and 08:00 stay 18:00 and 08:00.
        QTest::newRow("18:00 the day before, summer time since")
            << u"2026-03-29T22:00:00Z"_s << -6 << u"2026-03-29T16:00:00Z"_s;
        QTest::newRow("18:00 before the night of the spring change")
            << u"2026-03-28T23:00:00Z"_s << -6 << u"2026-03-28T17:00:00Z"_s;
        // Midnight plus 8 reads 08:00 on both change days, although seven hours pass in spring
        // (23:00Z to 06:00Z) and nine in autumn (22:00Z to 07:00Z).
        QTest::newRow("08:00 on the spring change day") << u"2026-03-28T23:00:00Z"_s << 8 << u"2026-03-29T06:00:00Z"_s;
        QTest::newRow("08:00 on the autumn change day") << u"2026-10-24T22:00:00Z"_s << 8 << u"2026-10-25T07:00:00Z"_s;
    }

    void addingHours()
    {
        QFETCH(QString, instant);
        QFETCH(int, hours);
        QFETCH(QString, expected);
        QCOMPARE(MappingTest::describe(berlin().addingHours(at(instant), hours)), expected);
    }

    // A fixed clock makes the result independent of the machine. 12:00Z is 17:45 in Kathmandu, and
    // that day began at 18:15Z on the 9th, which shows that the zone is used and not just stored.
    void takesTheClocksTimeZone()
    {
        const platform::FixedClock clock(at(u"2026-03-10T12:00:00Z"_s), zone("Asia/Kathmandu"));
        const BWCalendar calendar = BWCalendar::fromClock(clock);
        QCOMPARE(calendar.timeZone(), zone("Asia/Kathmandu"));
        QCOMPARE(MappingTest::describe(calendar.startOfDay(clock.now())), u"2026-03-09T18:15:00Z"_s);
        QCOMPARE(BWCalendar::system().timeZone(), QTimeZone::systemTimeZone());
    }
};

// The test needs no window system, so it starts a core application. The class is declared in a
// source file, hence the generated meta-object code is included below it.
QTEST_GUILESS_MAIN(TestMappingCalendar)
#include "tst_mapping_calendar.moc"
