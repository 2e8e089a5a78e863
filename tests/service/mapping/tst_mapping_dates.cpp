/*
 * Checks the reading of timestamps and dates from text, the day key made from an instant, and the
 * start of two time windows that follow the local clock. The parsing tables pair accepted forms
 * with near misses, and "none" marks text that must be refused. The window and key tables hold
 * instants in UTC and expect answers reckoned in the calendar's zone, mostly Berlin, including
 * days of 23 and 25 hours.
 */
#include "MappingTestSupport.h"

#include "Brindlewick/service/mapping/BWDates.h"

#include <QDate>
#include <QTest>

using namespace MappingTest;
using namespace Qt::StringLiterals;
using platform::Instant;

class TestMappingDates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A text with a time must name its zone, either Z or an offset with a colon. A bare date needs
    // none and becomes midnight in the calendar that is passed in.
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("absent") << absent << u"none"_s;
        QTest::newRow("empty") << u""_s << u"none"_s;
        QTest::newRow("spaces and tabs only") << u"  \t "_s << u"none"_s;
        QTest::newRow("fraction") << u"2025-03-04T09:30:00.250Z"_s << u"2025-03-04T09:30:00.250Z"_s;
        // The offset is subtracted to reach UTC: 09:30 at +02:00 is 07:30Z.
        QTest::newRow("offset") << u"2025-03-04T09:30:00+02:00"_s << u"2025-03-04T07:30:00Z"_s;
        // Subtracting a negative offset moves forward: 09:30 plus 5:45 is 15:15. The single digit
        // .5 means half a second, so it prints as .500.
        QTest::newRow("fraction and negative offset")
            << u"2025-03-04T09:30:00.5-05:45"_s << u"2025-03-04T15:15:00.500Z"_s;
        QTest::newRow("space for the T") << u"2025-03-04 09:30:00Z"_s << u"2025-03-04T09:30:00Z"_s;
        // Trimming covers the no-break space and the em space as well as tabs, but a line break at
        // the end, further down, makes the text unreadable.
        QTest::newRow("Unicode spaces around") << u"\u00a02025-03-04T09:30:00Z\u2003\t"_s << u"2025-03-04T09:30:00Z"_s;
        // Midnight on 4 March in Berlin is 23:00Z on the 3rd.
        QTest::newRow("date only, in the calendar's zone") << u"  2025-03-04 "_s << u"2025-03-03T23:00:00Z"_s;
        QTest::newRow("date only, spring change day") << u"2026-03-29"_s << u"2026-03-28T23:00:00Z"_s;
        QTest::newRow("date only, autumn change day") << u"2026-10-25"_s << u"2026-10-24T22:00:00Z"_s;
        // Without a zone the instant would be a guess, so the text is refused instead of being
        // read in the calendar's zone as a bare date is.
        QTest::newRow("no zone") << u"2025-03-04T09:30:00"_s << u"none"_s;
        QTest::newRow("slashes") << u"2025/03/04"_s << u"none"_s;
        QTest::newRow("line break after a date") << u"2025-03-04\n"_s << u"none"_s;
        QTest::newRow("no seconds") << u"2025-03-04T09:30Z"_s << u"none"_s;
        QTest::newRow("offset without colon") << u"2025-03-04T09:30:00+0200"_s << u"none"_s;
        QTest::newRow("lower-case designators") << u"2025-03-04t09:30:00z"_s << u"none"_s;
        QTest::newRow("space before the zone") << u"2025-03-04 09:30:00 Z"_s << u"none"_s;
        // Impossible dates are refused in both forms. Rolling over would turn 30 February into 2
        // March.
        QTest::newRow("impossible date-time") << u"2025-02-30T09:30:00Z"_s << u"none"_s;
        QTest::newRow("impossible date") << u"2025-02-30"_s << u"none"_s;
        QTest::newRow("hour 24") << u"2025-03-04T24:00:00Z"_s << u"none"_s;
        QTest::newRow("short date") << u"2025-3-4"_s << u"none"_s;
        // These two guard against number parsing that accepts a blank or a sign: " 4" and "+3"
        // have the right length but are not two digits.
        QTest::newRow("date with a space inside a piece") << u"2025-03- 4"_s << u"none"_s;
        QTest::newRow("date with a sign inside a piece") << u"2025-+3-04"_s << u"none"_s;
        // Only instants the snapshot file can hold: years 0000 to 9999 in UTC.
        QTest::newRow("no end: past the year 9999 in UTC") << u"9999-12-31T23:30:00-05:00"_s << u"none"_s;
        QTest::newRow("last second of 9999") << u"9999-12-31T23:59:59Z"_s << u"9999-12-31T23:59:59Z"_s;
        // The limit applies after conversion: 00:30 at +01:00 is 23:30Z of the day before, which
        // lies outside year 0000 although the text says 0000.
        QTest::newRow("before the year 0000 in UTC") << u"0000-01-01T00:30:00+01:00"_s << u"none"_s;
        QTest::newRow("first second of 0000") << u"0000-01-01T00:00:00Z"_s << u"0000-01-01T00:00:00Z"_s;
        // Berlin lies east of Greenwich, so its midnight on the first day of year 0000 falls
        // before that year in UTC. The bare date in 9999 moves back too, but stays within range.
        QTest::newRow("bare year-0000 date in Berlin") << u"0000-01-01"_s << u"none"_s;
        QTest::newRow("bare date in 9999") << u"9999-12-31"_s << u"9999-12-30T23:00:00Z"_s;
    }

    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The slot has the same name as the function under test and hides it inside the class, so
        // the leading :: is needed. The same goes for the other slots here.
        QCOMPARE(describe(::parseDate(optionalText(text), berlin())), expected);
    }

    // Without a calendar a bare date is midnight where the process runs; the
    // second run of this test sets another process time zone.
    void parseDateWithoutCalendarUsesTheProcessZone()
    {
        // QDate::startOfDay() without a zone uses the local one, so the expected value moves with
        // the process.
        const Instant localMidnight = Instant::fromDateTime(QDate(2025, 3, 4).startOfDay());
        QCOMPARE(describe(::parseDate(u"2025-03-04"_s)), describe(localMidnight));
        // A text with its own zone must give the same instant wherever the process runs.
        QCOMPARE(describe(::parseDate(u"2025-03-04T09:30:00Z"_s)), u"2025-03-04T09:30:00Z"_s);
    }

    // This parser works on the first ten characters as text: four, two and two ASCII digits joined
    // by dashes. It knows no zones and does not check that the date exists.
    void parseDayParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("absent") << absent << u"none"_s;
        QTest::newRow("nine characters") << u"2025-03-0"_s << u"none"_s;
        QTest::newRow("date") << u"2025-03-04"_s << u"2025/3/4"_s;
        // This instant is already 5 March in UTC. The written day, 4 March, is kept because
        // nothing after the tenth character counts.
        QTest::newRow("timestamp: first ten characters") << u"2025-03-04T23:30:00-08:00"_s << u"2025/3/4"_s;
        // The first ten characters are "2026--12-1". Splitting on dashes and dropping empty pieces
        // would read them as 2026/12/1, so an empty piece has to count.
        QTest::newRow("doubled dash before the month") << u"2026--12-16"_s << u"none"_s;
        QTest::newRow("doubled dash before the day") << u"2026-12--16"_s << u"none"_s;
        // Cut to ten characters this is "02026-12-1", which would pass as 2026/12/1 if the lengths
        // of the pieces were not tested.
        QTest::newRow("five-digit year") << u"02026-12-16"_s << u"none"_s;
        QTest::newRow("five-digit year, short month") << u"99999-1-01"_s << u"none"_s;
        QTest::newRow("one-digit month") << u"2025-3-04T"_s << u"none"_s;
        QTest::newRow("year 0") << u"0000-01-01"_s << u"0/1/1"_s;
        // Month 13 and day 45 pass, so a caller cannot take the parts for a real date.
        QTest::newRow("no range test") << u"2025-13-45"_s << u"2025/13/45"_s;
        QTest::newRow("slashes") << u"2025/03/04"_s << u"none"_s;
        QTest::newRow("four pieces") << u"20-25-03-4"_s << u"none"_s;
        QTest::newRow("letter in a piece") << u"2025-03-0x"_s << u"none"_s;
        QTest::newRow("space in a piece") << u"2025-03- 4"_s << u"none"_s;
        QTest::newRow("sign in a piece") << u"2025-+3-04"_s << u"none"_s;
        // These are Arabic-Indic digits for 2025. Unicode counts them as digits, so a test based
        // on that property would let them through.
        QTest::newRow("non-ASCII digits") << u"\u0662\u0660\u0662\u0665-03-04"_s << u"none"_s;
    }

    void parseDayParts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<BWDayParts> parts = ::parseDayParts(optionalText(text));
        QCOMPARE(parts ? u"%1/%2/%3"_s.arg(parts->year).arg(parts->month).arg(parts->day) : u"none"_s, expected);
    }

    // The key is the date in the calendar's zone, padded to ten characters. Dates in UTC would go
    // wrong near midnight: 23:00Z on 31 December is already 1 January in Berlin.
    void dayKey_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("expected");

        const QByteArray berlin("Europe/Berlin");
        QTest::newRow("5 January") << QByteArray("UTC") << u"2025-01-05T12:00:00Z"_s << u"2025-01-05"_s;
        QTest::newRow("31 December, last second") << berlin << u"2024-12-31T22:59:59Z"_s << u"2024-12-31"_s;
        QTest::newRow("new year in Berlin, still the old year in UTC")
            << berlin << u"2024-12-31T23:00:00Z"_s << u"2025-01-01"_s;
        QTest::newRow("spring change day") << berlin << u"2026-03-29T01:30:00Z"_s << u"2026-03-29"_s;
        // 22:59:59Z is 23:59:59 in winter time, the 25th hour of the day. A day counted as 24
        // hours from its start at 22:00Z would have ended an hour before.
        QTest::newRow("last second of the 25-hour day") << berlin << u"2026-10-25T22:59:59Z"_s << u"2026-10-25"_s;
        QTest::newRow("after the 25-hour day") << berlin << u"2026-10-25T23:00:00Z"_s << u"2026-10-26"_s;
        QTest::newRow("west of UTC") << QByteArray("America/Los_Angeles") << u"2025-01-05T07:59:59Z"_s
                                     << u"2025-01-04"_s;
        QTest::newRow("year padded to four digits")
            << QByteArray("UTC") << u"0999-01-02T00:00:00Z"_s << u"0999-01-02"_s;
    }

    void dayKey()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, instant);
        QFETCH(QString, expected);
        QCOMPARE(::dayKey(at(instant), calendarIn(zone)), expected);
    }

    // Before 08:00 local time the window opens at midnight; from 08:00 on, that minute included,
    // it opens at 08:00 of the same day.
    void inboxWindowStart_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expected");

        // Berlin.
        QTest::newRow("07:59") << u"2025-03-10T06:59:00Z"_s << u"2025-03-09T23:00:00Z"_s;
        QTest::newRow("08:00") << u"2025-03-10T07:00:00Z"_s << u"2025-03-10T07:00:00Z"_s;
        QTest::newRow("23:00") << u"2025-03-10T22:00:00Z"_s << u"2025-03-10T07:00:00Z"_s;
        QTest::newRow("spring change day, 07:59:59") << u"2026-03-29T05:59:59Z"_s << u"2026-03-28T23:00:00Z"_s;
        // Just seven hours have passed since midnight here. The switch depends on the wall clock,
        // so counting eight elapsed hours would come an hour late in spring and an hour early in
        // autumn.
        QTest::newRow("spring change day, 08:00") << u"2026-03-29T06:00:00Z"_s << u"2026-03-29T06:00:00Z"_s;
        QTest::newRow("autumn change day, 07:59:59") << u"2026-10-25T06:59:59Z"_s << u"2026-10-24T22:00:00Z"_s;
        QTest::newRow("autumn change day, 08:00") << u"2026-10-25T07:00:00Z"_s << u"2026-10-25T07:00:00Z"_s;
    }

    void inboxWindowStart()
    {
        QFETCH(QString, now);
        QFETCH(QString, expected);
        QCOMPARE(describe(::inboxWindowStart(at(now), berlin())), expected);
    }

    void overnightWindowStart_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expected");

        // Berlin: 18:00 of the day before, on the wall clock.
        QTest::newRow("09:00") << u"2025-03-10T08:00:00Z"_s << u"2025-03-09T17:00:00Z"_s;
        // At midnight the new day has begun, so "the day before" is the 9th and the window is six
        // hours long.
        QTest::newRow("00:00") << u"2025-03-09T23:00:00Z"_s << u"2025-03-09T17:00:00Z"_s;
        QTest::newRow("09:00 on the spring change day") << u"2026-03-29T07:00:00Z"_s << u"2026-03-28T17:00:00Z"_s;
        // 18:00 on 29 March is already summer time, hence 16:00Z, while the row above reaches back
        // to the 28th in winter time and gets 17:00Z.
        QTest::newRow("09:00 after the spring change day") << u"2026-03-30T07:00:00Z"_s << u"2026-03-29T16:00:00Z"_s;
        QTest::newRow("09:00 after the autumn change day") << u"2026-10-26T08:00:00Z"_s << u"2026-10-25T17:00:00Z"_s;
    }

    void overnightWindowStart()
    {
        QFETCH(QString, now);
        QFETCH(QString, expected);
        QCOMPARE(describe(::overnightWindowStart(at(now), berlin())), expected);
    }
};

QTEST_GUILESS_MAIN(TestMappingDates)
#include "tst_mapping_dates.moc"
