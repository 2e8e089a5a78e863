/*
 * Checks the meeting choice, countdowns, clock times, headers and labels that TodayGlance derives
 * from a day's data, plus the hour-cycle lookup in GlanceLocale. Small helpers build meetings,
 * snapshots and clock times around one fixed instant, so expected values don't depend on when or
 * in which time zone the tests run. A slot whose name ends in _data fills a table, and the slot of
 * the same name without the suffix fetches one row, calls TodayGlance and compares. Clock,
 * calendar and locale are handed in as arguments, and rows share no changing state. Expected
 * locale texts do rest on the locale data in use.
 */
#include "Brindlewick/glance/GlanceLocale.h"
#include "Brindlewick/glance/TodayGlance.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using platform::Instant;
using Part = TodayGlance::Countdown::Part;

// QFETCH and addColumn pass values through Qt's meta-type system, so a custom or template type
// used as a column has to be known there.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(TodayGlance::Countdown)
Q_DECLARE_METATYPE(BWTask)
Q_DECLARE_METATYPE(BWMeeting)
Q_DECLARE_METATYPE(platform::Instant)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Wednesday 2026-12-16, 10:00 in Berlin.
const Instant morning = Instant::fromSecondsSince1970(1797411600);
// A named zone rather than the machine's own, so that texts such as "09:59" for one minute before
// morning come out the same on every host that has the zone's data.
const BWCalendar berlin(QTimeZone(QByteArrayLiteral("Europe/Berlin")));

// Both times are in seconds: startsIn counts from morning and is negative for a meeting already
// begun, while lasts counts from the meeting's own start. So meeting("m", -600, 599) ended one
// second before morning.
BWMeeting meeting(const QString& id, double startsIn, std::optional<double> lasts = std::nullopt)
{
    BWMeeting result;
    result.id = id;
    result.title = QStringLiteral("Meeting ") + id;
    result.startAt = morning.addingSeconds(startsIn);
    // Without a length endAt stays unset, which is how rows reach the rule for meetings with no
    // stated end.
    if (lasts)
        result.endAt = result.startAt.addingSeconds(*lasts);
    return result;
}

// Starts from the placeholder snapshot to have the other fields filled, then overwrites both
// meeting fields, so no placeholder meeting can slip into a result. Leaving out upcoming means an
// empty list.
BWSnapshot day(std::optional<BWMeeting> next, QList<BWMeeting> upcoming = {})
{
    BWSnapshot snapshot = placeholderSnapshot();
    snapshot.fetchedAt = morning;
    snapshot.nextMeeting = std::move(next);
    snapshot.upcomingMeetings = std::move(upcoming);
    return snapshot;
}

// Berlin wall-clock time on the 16th.
Instant at(int hour, int minute)
{
    // The result is dereferenced unchecked, so hour and minute must name a time that exists. On 16
    // December Berlin has no clock change, so any ordinary time of day does.
    return *berlin.instant(BWWallClock{2026, 12, 16, hour, minute, 0});
}

// Lets rows spell out the expected parts as brace lists, in display order: hours before minutes.
TodayGlance::Countdown parts(QList<Part> list)
{
    return TodayGlance::Countdown{std::move(list)};
}

} // namespace

// Qt Test runs the private slots as tests. It calls the matching _data slot first and then repeats
// the test once per row, so the two names must stay in step: a renamed _data slot would no longer
// feed its test.
class TestTodayGlance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuBarCountdownRoundsUpWithinTheHour_data()
    {
        QTest::addColumn<BWSnapshot>("snapshot");
        QTest::addColumn<std::optional<QString>>("expected");
        // These meetings last an hour, so one that began a second ago is still running and can't
        // be left out merely for having ended.
        const auto in = [](double seconds) { return day(meeting(QStringLiteral("m"), seconds, 3600)); };
        // A row value must have exactly its column's type. A bare literal would be stored as a
        // QString, hence the std::optional wrapper here and in the other optional columns.
        QTest::newRow("30 s") << in(30) << std::optional(QStringLiteral("1 min"));
        QTest::newRow("60 s") << in(60) << std::optional(QStringLiteral("1 min"));
        // Part minutes round up: 61 / 60 gives 2, while exactly 60 stays at 1.
        QTest::newRow("61 s") << in(61) << std::optional(QStringLiteral("2 min"));
        QTest::newRow("3600 s") << in(3600) << std::optional(QStringLiteral("60 min"));
        // The limit is tested in seconds and includes 3600. One second more would round to 61 min,
        // and gives no text instead.
        QTest::newRow("3601 s") << in(3601) << std::optional<QString>();
        QTest::newRow("started a second ago, an hour to run") << in(-1) << std::optional<QString>();
        // The countdown covers future starts only; a distance of zero already counts as started.
        QTest::newRow("starting this instant") << in(0) << std::optional<QString>();
        QTest::newRow("no meetings") << day(std::nullopt) << std::optional<QString>();
        // The list is deliberately out of order: the second entry, 600 s away, gives 10 min, where
        // taking the first would give 30 min.
        QTest::newRow("upcoming only, earliest wins")
            << day(std::nullopt, {meeting(QStringLiteral("a"), 1800), meeting(QStringLiteral("b"), 600)})
            << std::optional(QStringLiteral("10 min"));
        // The duplicate is dropped before the time test: only the next
        // meeting's copy counts, and it is too far away.
        QTest::newRow("duplicate id: the next meeting's copy counts")
            << day(meeting(QStringLiteral("m"), 3700), {meeting(QStringLiteral("m"), 300)}) << std::optional<QString>();
        // A next meeting that has begun must not block the countdown: it is passed over and the
        // one 900 s away gives 15 min.
        QTest::newRow("started next meeting, later upcoming one")
            << day(meeting(QStringLiteral("m"), -60), {meeting(QStringLiteral("n"), 900)})
            << std::optional(QStringLiteral("15 min"));
    }

    void menuBarCountdownRoundsUpWithinTheHour()
    {
        QFETCH(BWSnapshot, snapshot);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(TodayGlance::menuBarCountdown(snapshot, morning), expected);
    }

    void candidatesKeepTheFirstOccurrenceOfEachId()
    {
        // The order is the next meeting, then the upcoming list as it stands, without sorting by
        // start: m at 600 s comes before a at 60 s. The later copies, m at 30 s and a at 90 s, are
        // dropped.
        const BWSnapshot snapshot = day(meeting(QStringLiteral("m"), 600),
                                        {meeting(QStringLiteral("a"), 60), meeting(QStringLiteral("m"), 30),
                                         meeting(QStringLiteral("a"), 90), meeting(QStringLiteral("b"), 120)});
        QStringList ids;
        QList<Instant> starts;
        for (const BWMeeting& candidate : TodayGlance::candidateMeetings(snapshot)) {
            ids.append(candidate.id);
            starts.append(candidate.startAt);
        }
        QCOMPARE(ids, (QStringList{"m", "a", "b"}));
        // The ids alone can't tell which copy survived; the start times can.
        QCOMPARE(starts,
                 (QList<Instant>{morning.addingSeconds(600), morning.addingSeconds(60), morning.addingSeconds(120)}));
    }

    void nextMeetingKeepsWhatHasNotEnded_data()
    {
        QTest::addColumn<BWSnapshot>("snapshot");
        QTest::addColumn<QString>("expected"); // id, or empty for none
        // A meeting with no end is treated as lasting 30 minutes, and the end itself is excluded.
        // At 29 minutes it still qualifies, at 30 it is over.
        QTest::newRow("no end, started 29 min ago") << day(meeting(QStringLiteral("m"), -29 * 60)) << "m";
        QTest::newRow("no end, started 30 min ago") << day(meeting(QStringLiteral("m"), -30 * 60)) << "";
        // It started 600 s ago and lasted 599 s, so its end lies one second before morning.
        QTest::newRow("ended a second ago") << day(meeting(QStringLiteral("m"), -600, 599)) << "";
        // The window passed by the test is 10800 s, three hours, and a start exactly on its edge
        // still counts.
        QTest::newRow("starts exactly at the window's end") << day(meeting(QStringLiteral("m"), 10800)) << "m";
        QTest::newRow("starts a second after it") << day(meeting(QStringLiteral("m"), 10801)) << "";
        // The earliest start wins among what has not ended, and a start 600 s in the past is
        // earlier than one 600 s ahead, whatever the list order.
        QTest::newRow("in progress beats a later one")
            << day(std::nullopt, {meeting(QStringLiteral("later"), 600), meeting(QStringLiteral("now"), -600, 3600)})
            << "now";
        // On equal starts the earlier candidate stays, so the comparison has to be strict and the
        // next meeting has to come first among the candidates.
        QTest::newRow("tie goes to the next meeting")
            << day(meeting(QStringLiteral("first"), 600), {meeting(QStringLiteral("second"), 600)}) << "first";
        QTest::newRow("tie among upcoming goes to the first listed")
            << day(std::nullopt, {meeting(QStringLiteral("one"), 900), meeting(QStringLiteral("two"), 900)}) << "one";
        QTest::newRow("nothing") << day(std::nullopt) << "";
    }

    void nextMeetingKeepsWhatHasNotEnded()
    {
        QFETCH(BWSnapshot, snapshot);
        QFETCH(QString, expected);
        const std::optional<BWMeeting> next = TodayGlance::nextMeeting(snapshot, morning, 10800);
        // A null QString compares equal to an empty one, so a missing meeting matches the rows
        // that expect none.
        QCOMPARE(next ? next->id : QString(), expected);
    }

    void duplicateIsTestedInItsNextMeetingForm()
    {
        // The upcoming copy has ended; the next meeting's copy has not.
        const BWSnapshot snapshot = day(meeting(QStringLiteral("m"), 600), {meeting(QStringLiteral("m"), -7200, 60)});
        const std::optional<BWMeeting> next = TodayGlance::nextMeeting(snapshot, morning, 10800);
        // QVERIFY returns from the slot on failure, which keeps the dereference below from running
        // on an empty optional.
        QVERIFY(next);
        QCOMPARE(next->startAt, morning.addingSeconds(600));
    }

    // The interval includes the start and excludes the end, so of two back-to-back meetings just
    // one is happening at the changeover.
    void happeningNowFromStartToEffectiveEnd_data()
    {
        QTest::addColumn<BWMeeting>("meeting");
        QTest::addColumn<bool>("expected");
        QTest::newRow("at the start") << meeting(QStringLiteral("m"), 0, 600) << true;
        QTest::newRow("at the end") << meeting(QStringLiteral("m"), -600, 600) << false;
        // Start plus the assumed 1800 s falls exactly on morning, and the end is excluded; one
        // second less, as in the next row, is still running.
        QTest::newRow("no end, at 30 min") << meeting(QStringLiteral("m"), -1800) << false;
        QTest::newRow("no end, at 29 min 59 s") << meeting(QStringLiteral("m"), -1799) << true;
        QTest::newRow("not started") << meeting(QStringLiteral("m"), 1, 600) << false;
    }

    void happeningNowFromStartToEffectiveEnd()
    {
        // This local hides the helper function meeting() for the rest of the slot, so the helper
        // can't be called here.
        QFETCH(BWMeeting, meeting);
        QFETCH(bool, expected);
        QCOMPARE(TodayGlance::isHappeningNow(meeting, morning), expected);
    }

    void countdownInHoursAndMinutes_data()
    {
        QTest::addColumn<double>("startsIn");
        QTest::addColumn<TodayGlance::Countdown>("expected");
        QTest::addColumn<QString>("spoken");
        const QString hr = TodayGlance::hourUnit;
        const QString min = TodayGlance::minuteUnit;
        // Zero and negative distances both give the special started() value, which is spoken as
        // "In progress" rather than as a number.
        QTest::newRow("at the start") << 0.0 << TodayGlance::Countdown::started() << "In progress";
        QTest::newRow("started") << -60.0 << TodayGlance::Countdown::started() << "In progress";
        QTest::newRow("30 s") << 30.0 << parts({{"1", min}}) << "Starts in 1 minute";
        // The factor 60.0 makes the value a double. The column was declared as double, and an int
        // would be rejected as the wrong type.
        QTest::newRow("45 min") << 45 * 60.0 << parts({{"45", min}}) << "Starts in 45 minutes";
        // Rounding up comes before the split into hours: 3541 s becomes 60 minutes, then 1 hour
        // with no minutes part. Splitting first would leave 0 hours and 60 minutes.
        QTest::newRow("59 min 1 s") << 59 * 60 + 1.0 << parts({{"1", hr}}) << "Starts in 1 hour";
        QTest::newRow("60 min") << 3600.0 << parts({{"1", hr}}) << "Starts in 1 hour";
        // Singular and plural are chosen for each part separately: 61 minutes reads "1 hour 1
        // minute", 125 reads "2 hours 5 minutes".
        QTest::newRow("61 min") << 61 * 60.0 << parts({{"1", hr}, {"1", min}}) << "Starts in 1 hour 1 minute";
        QTest::newRow("90 min") << 90 * 60.0 << parts({{"1", hr}, {"30", min}}) << "Starts in 1 hour 30 minutes";
        QTest::newRow("125 min") << 125 * 60.0 << parts({{"2", hr}, {"5", min}}) << "Starts in 2 hours 5 minutes";
        // A zero remainder is left out, so there is no "0 minutes" after the 3 hours.
        QTest::newRow("180 min") << 180 * 60.0 << parts({{"3", hr}}) << "Starts in 3 hours";
    }

    void countdownInHoursAndMinutes()
    {
        QFETCH(double, startsIn);
        QFETCH(TodayGlance::Countdown, expected);
        QFETCH(QString, spoken);
        const TodayGlance::Countdown countdown =
            TodayGlance::countdown(meeting(QStringLiteral("m"), startsIn), morning);
        QCOMPARE(countdown, expected);
        // The spoken form is made from the finished parts, not from the meeting, so both forms
        // share a single rounding.
        QCOMPARE(TodayGlance::spokenCountdown(countdown), spoken);
    }

    void spokenCountdownReadsUnreadableNumbersAsZero()
    {
        // The part numbers are text and have to be parsed again for speech. Text that is no number
        // becomes 0, which takes the plural.
        QCOMPARE(TodayGlance::spokenCountdown(parts({{"x", TodayGlance::hourUnit}, {"", TodayGlance::minuteUnit}})),
                 QStringLiteral("Starts in 0 hours 0 minutes"));
    }

    // ICU 72's answers, pinned: they are the locale data in use, not the
    // original platform's.
    void localesPreferredHourCycle_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("twelveHour");
        QTest::newRow("en_US") << "en_US"
                               << "h\u202Fa" << true; // a narrow no-break space
        QTest::newRow("en_GB") << "en_GB"
                               << "HH" << false;
        // The "h" in the quoted "Uhr" and "h" are words, not hour fields.
        QTest::newRow("de_DE") << "de_DE"
                               << "HH 'Uhr'" << false;
        QTest::newRow("fr_FR") << "fr_FR"
                               << "HH 'h'" << false;
        QTest::newRow("en_AU") << "en_AU"
                               << "h\u202Fa" << true;
    }

    void localesPreferredHourCycle()
    {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QFETCH(bool, twelveHour);
        // "j" is ICU's skeleton letter for the hour in the locale's preferred cycle, so the
        // returned pattern shows h or HH. The twelve-hour answer must agree with it.
        QCOMPARE(GlanceLocale::bestPattern(QStringLiteral("j"), QLocale(locale)), pattern);
        QCOMPARE(GlanceLocale::usesTwelveHourClock(QLocale(locale)), twelveHour);
    }

    void timeTextFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Instant>("time");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("withMarker");
        // The marker follows an ordinary space here, although the locale's hour pattern above has
        // a narrow no-break space.
        QTest::newRow("en_US 9:05") << "en_US" << at(9, 5) << "9:05"
                                    << "9:05 AM";
        QTest::newRow("en_US 14:30") << "en_US" << at(14, 30) << "2:30"
                                     << "2:30 PM";
        // On the twelve-hour clock hour 0 is written as 12.
        QTest::newRow("en_US midnight") << "en_US" << at(0, 0) << "12:00"
                                        << "12:00 AM";
        // A 24-hour locale has no marker to drop, so both columns hold the same text. The hour is
        // padded to two digits, unlike in en_US.
        QTest::newRow("en_GB 9:05") << "en_GB" << at(9, 5) << "09:05"
                                    << "09:05";
        QTest::newRow("en_GB 14:30") << "en_GB" << at(14, 30) << "14:30"
                                     << "14:30";
        QTest::newRow("de_DE 9:05") << "de_DE" << at(9, 5) << "09:05"
                                    << "09:05";
        QTest::newRow("de_DE 14:30") << "de_DE" << at(14, 30) << "14:30"
                                     << "14:30";
        QTest::newRow("en_AU lower-case marker") << "en_AU" << at(14, 30) << "2:30"
                                                 << "2:30 pm";
        // Around the night the clocks go forward in Berlin (02:00 becomes 03:00).
        QTest::newRow("en_GB before the change") << "en_GB" << Instant::fromSecondsSince1970(1774745940) << "01:59"
                                                 << "01:59";
        // This instant is 1860 s, or 31 minutes, after the one in the previous row, yet the clock
        // has moved from 01:59 to 03:30. The offset must be looked up per instant.
        QTest::newRow("en_GB after the change") << "en_GB" << Instant::fromSecondsSince1970(1774747800) << "03:30"
                                                << "03:30";
    }

    void timeTextFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(Instant, time);
        QFETCH(QString, plain);
        QFETCH(QString, withMarker);
        QCOMPARE(TodayGlance::timeText(time, berlin, QLocale(locale), false), plain);
        QCOMPARE(TodayGlance::timeText(time, berlin, QLocale(locale), true), withMarker);
    }

    void timeTextUsesTheCalendarsZone()
    {
        const BWCalendar tokyo(QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
        // 09:05 in Berlin is 08:05 UTC in December, and Tokyo is nine hours ahead of UTC: 17:05.
        QCOMPARE(TodayGlance::timeText(at(9, 5), tokyo, QLocale(QStringLiteral("en_GB")), false),
                 QStringLiteral("17:05"));
        // A zone ICU has no name for keeps its offset.
        const BWCalendar offset(QTimeZone(5 * 3600 + 1800));
        // The offset is 19800 s, or 5 h 30 min: 08:05 UTC becomes 13:35.
        QCOMPARE(TodayGlance::timeText(at(9, 5), offset, QLocale(QStringLiteral("en_GB")), false),
                 QStringLiteral("13:35"));
    }

    void dateHeaderUpperCasedWithoutFullStops_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Instant>("date");
        QTest::addColumn<QString>("header");
        // The locale decides the order of day and month, as the next row shows; the weekday and
        // the middle dot stay in front.
        QTest::newRow("en_US") << "en_US" << morning << "WEDNESDAY \u00B7 DEC 16";
        QTest::newRow("en_GB") << "en_GB" << morning << "WEDNESDAY \u00B7 16 DEC";
        // German writes the day number with a full stop, and it must be gone from the header.
        QTest::newRow("de_DE") << "de_DE" << morning << "MITTWOCH \u00B7 16 DEZ";
        // 23:30 in Berlin is already the next day in UTC: the calendar's zone decides.
        QTest::newRow("en_US late evening") << "en_US" << at(23, 30) << "WEDNESDAY \u00B7 DEC 16";
        // Upper case by the locale's rules: the Turkish dotted capital I.
        QTest::newRow("tr_TR Monday") << "tr_TR" << morning.addingSeconds(-2 * 86400) << "PAZARTES\u0130 \u00B7 14 ARA";
        // Berlin midnight is 23:00 UTC on the 15th, so a header worked out in UTC would show
        // Tuesday the 15th.
        QTest::newRow("en_GB midnight") << "en_GB" << at(0, 0) << "WEDNESDAY \u00B7 16 DEC";
        // The day the clocks go forward: 03:30 summer time is still the 29th.
        QTest::newRow("en_GB daylight-saving day")
            << "en_GB" << Instant::fromSecondsSince1970(1774747800) << "SUNDAY \u00B7 29 MAR";
        // Locales written in more than one script keep theirs.
        QTest::newRow("sr_Latn_RS") << "sr_Latn_RS" << morning << "SREDA \u00B7 16 DEC";
        // Same language and country as the row before, but another script: dropping the script
        // from the locale on the way to ICU would make one of the two rows fail.
        QTest::newRow("sr_Cyrl_RS") << "sr_Cyrl_RS" << morning
                                    << "\u0421\u0420\u0415\u0414\u0410 \u00B7 16 \u0414\u0415\u0426";
        QTest::newRow("uz_Cyrl_UZ") << "uz_Cyrl_UZ" << morning
                                    << "\u0427\u041E\u0420\u0428\u0410\u041D\u0411\u0410 \u00B7 16 \u0414\u0415\u041A";
        // Just full stops are removed; the hyphen belongs to this locale's date form and stays.
        QTest::newRow("uz_Latn_UZ") << "uz_Latn_UZ" << morning << "CHORSHANBA \u00B7 16-DEK";
    }

    void dateHeaderUpperCasedWithoutFullStops()
    {
        QFETCH(QString, locale);
        QFETCH(Instant, date);
        QFETCH(QString, header);
        QCOMPARE(TodayGlance::dateHeader(date, berlin, QLocale(locale)), header);
    }

    void meetingMetaNeverShowsTheMarker_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::optional<QString>>("provider");
        QTest::addColumn<double>("startsIn");
        QTest::addColumn<QString>("meta");
        // This is -3300 s, 55 minutes before morning. With no end set, such a meeting passed its
        // assumed 30 minutes, so it is labelled NEXT even though its start is in the past: NEXT
        // stands for whatever is not happening now.
        const double at0905 = at(9, 5).secondsSince(morning);
        // The provider is trimmed before it is upper-cased, and the time carries no AM even in a
        // twelve-hour locale.
        QTest::newRow("next, provider") << "en_US" << std::optional(QStringLiteral(" Zoom\t")) << at0905
                                        << "NEXT \u00B7 ZOOM \u00B7 9:05";
        QTest::newRow("no provider") << "en_US" << std::optional<QString>() << at0905 << "NEXT \u00B7 9:05";
        QTest::newRow("empty provider") << "en_GB" << std::optional(QString()) << at0905 << "NEXT \u00B7 09:05";
        // A provider that is blank after trimming is treated like a missing one: its separator
        // goes too, leaving no doubled dot.
        QTest::newRow("blank provider") << "en_GB" << std::optional(QStringLiteral(" \t ")) << at0905
                                        << "NEXT \u00B7 09:05";
        // It began 60 s ago, inside the assumed 30 minutes, hence NOW, and the time shown is the
        // start, 09:59.
        QTest::newRow("happening now") << "de_DE" << std::optional(QStringLiteral("Teams")) << -60.0
                                       << "NOW \u00B7 TEAMS \u00B7 09:59";
    }

    void meetingMetaNeverShowsTheMarker()
    {
        QFETCH(QString, locale);
        QFETCH(std::optional<QString>, provider);
        QFETCH(double, startsIn);
        QFETCH(QString, meta);
        // Named subject because a local called meeting would hide the helper in its own
        // initialiser.
        BWMeeting subject = meeting(QStringLiteral("m"), startsIn);
        subject.provider = provider;
        QCOMPARE(TodayGlance::meetingMeta(subject, morning, berlin, QLocale(locale)), meta);
    }

    void sourcesText_data()
    {
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("none") << std::optional<qint64>() << std::optional<QString>();
        // Zero and negative counts give no text at all, the same as an unknown count.
        QTest::newRow("0") << std::optional<qint64>(0) << std::optional<QString>();
        QTest::newRow("-2") << std::optional<qint64>(-2) << std::optional<QString>();
        QTest::newRow("1") << std::optional<qint64>(1) << std::optional(QStringLiteral("1 source"));
        QTest::newRow("12") << std::optional<qint64>(12) << std::optional(QStringLiteral("12 sources"));
    }

    void sourcesText()
    {
        QFETCH(std::optional<qint64>, count);
        QFETCH(std::optional<QString>, text);
        QCOMPARE(TodayGlance::sourcesText(count), text);
    }

    void onlyWebLinksWithAHostAreSafe_data()
    {
        QTest::addColumn<QString>("link"); // "<none>" for no URL
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://meet.example.com/abc-defg" << true;
        QTest::newRow("http") << "http://zoom.example.com/j/123" << true;
        // QUrl lower-cases the scheme when parsing, so upper-case spelling makes no difference to
        // the check.
        QTest::newRow("upper-case scheme") << "HTTPS://meet.example.com/x" << true;
        QTest::newRow("none") << "<none>" << false;
        QTest::newRow("relative") << "/j/123" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("mixed-case javascript") << "JavaScript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,hi" << false;
        QTest::newRow("mail") << "mailto:someone@example.com" << false;
        QTest::newRow("meeting app scheme") << "zoommtg://zoom.us/join?confno=1" << false;
        QTest::newRow("smb") << "smb://host/share" << false;
        // The scheme alone is not enough: three slashes leave the host empty, and the link is
        // refused.
        QTest::newRow("no host") << "https:///path" << false;
        // Refused for the user name and password before the host, although scheme and host would
        // pass.
        QTest::newRow("user info") << "https://user:pw@meet.example.com/x" << false;
    }

    void onlyWebLinksWithAHostAreSafe()
    {
        QFETCH(QString, link);
        QFETCH(bool, safe);
        // The marker text becomes an empty optional, which is a different input from an optional
        // holding an empty QUrl.
        const std::optional<QUrl> url = link == QLatin1String("<none>") ? std::nullopt : std::optional(QUrl(link));
        QCOMPARE(TodayGlance::isSafeLink(url), safe);
    }

    void progressAndEstimateTexts()
    {
        // With a total of zero the count is left out; a total of one with nothing done still shows
        // 0 OF 1.
        QCOMPARE(TodayGlance::progressLabel(0, 0), QStringLiteral("TODAY"));
        QCOMPARE(TodayGlance::progressLabel(3, 7), QStringLiteral("TODAY \u00B7 3 OF 7"));
        QCOMPARE(TodayGlance::progressLabel(0, 1), QStringLiteral("TODAY \u00B7 0 OF 1"));
        // Zero is raised to one minute, so an estimate never reads 0 MIN.
        QCOMPARE(TodayGlance::estimateText(0), QStringLiteral("1 MIN"));
        QCOMPARE(TodayGlance::estimateText(25), QStringLiteral("25 MIN"));
        QCOMPARE(TodayGlance::estimateText(59), QStringLiteral("59 MIN"));
        QCOMPARE(TodayGlance::estimateText(60), QStringLiteral("1 HR"));
        // The remainder after the hours carries no unit, and a zero remainder is dropped, as with
        // 60 and 120.
        QCOMPARE(TodayGlance::estimateText(90), QStringLiteral("1 HR 30"));
        QCOMPARE(TodayGlance::estimateText(120), QStringLiteral("2 HR"));
        // 12345 = 205 * 60 + 45. Hours are not folded into days.
        QCOMPARE(TodayGlance::estimateText(12345), QStringLiteral("205 HR 45"));
    }

    void taskMetaTakesTheFirstFieldThatSaysSomething_data()
    {
        QTest::addColumn<BWTask>("task");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::optional<QString>>("meta");
        // This task has all four fields set. The copies below knock them out one by one, so each
        // row shows the next in line: due label, source label, estimate, due time.
        BWTask all;
        all.dueLabel = QStringLiteral(" Friday ");
        all.sourceLabel = QStringLiteral("Email");
        all.estimateMinutes = 30;
        all.dueAt = at(14, 30);
        QTest::newRow("due label first") << all << "en_US" << std::optional(QStringLiteral("FRIDAY"));
        BWTask blankLabel = all;
        blankLabel.dueLabel = QStringLiteral(" \t ");
        QTest::newRow("blank label falls to the source")
            << blankLabel << "en_US" << std::optional(QStringLiteral("EMAIL"));
        // Copied from blankLabel, not from all, since the due label would otherwise win again.
        BWTask noSource = blankLabel;
        noSource.sourceLabel.reset();
        QTest::newRow("then the estimate") << noSource << "en_US" << std::optional(QStringLiteral("30 MIN"));
        BWTask twoHours = noSource;
        twoHours.estimateMinutes = 120;
        QTest::newRow("two hours without remainder") << twoHours << "en_US" << std::optional(QStringLiteral("2 HR"));
        // taskMeta has to test for zero itself before formatting, because estimateText(0) would
        // answer 1 MIN and hide the due time.
        BWTask zeroEstimate = noSource;
        zeroEstimate.estimateMinutes = 0;
        QTest::newRow("zero estimate skipped, due time with marker")
            << zeroEstimate << "en_US" << std::optional(QStringLiteral("2:30 PM"));
        QTest::newRow("due time, 24-hour") << zeroEstimate << "de_DE" << std::optional(QStringLiteral("14:30"));
        // Nothing is changed in this copy; the locale makes the difference. en_AU time text ends
        // in "pm", and the row expects it upper-cased.
        BWTask lowerMarker = zeroEstimate;
        QTest::newRow("marker upper-cased") << lowerMarker << "en_AU" << std::optional(QStringLiteral("2:30 PM"));
        // Under Turkish rules a small i becomes a dotted capital, so upper-casing without the
        // locale would give GMAIL ILE.
        BWTask turkish;
        turkish.sourceLabel = QStringLiteral("Gmail ile");
        QTest::newRow("locale upper case")
            << turkish << "tr_TR" << std::optional(QStringLiteral("GMA\u0130L \u0130LE"));
        QTest::newRow("nothing") << BWTask{} << "en_US" << std::optional<QString>();
    }

    void taskMetaTakesTheFirstFieldThatSaysSomething()
    {
        QFETCH(BWTask, task);
        QFETCH(QString, locale);
        QFETCH(std::optional<QString>, meta);
        QCOMPARE(TodayGlance::taskMeta(task, berlin, QLocale(locale)), meta);
    }

    void moreWaitingCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("resolved");
        QTest::addColumn<qint64>("more");
        // The rows fit max(count, listed) - resolved - 1, never below zero: 10 - 0 - 1 = 9 here, 3
        // - 3 - 1 raised to 0 next, and 4 - 1 - 1 = 2 when the list is longer than the count.
        QTest::newRow("service counts more than listed") << qint64(10) << 3 << 0 << qint64(9);
        QTest::newRow("all resolved") << qint64(3) << 3 << 3 << qint64(0);
        QTest::newRow("list longer than the count") << qint64(0) << 4 << 1 << qint64(2);
        QTest::newRow("none") << qint64(0) << 0 << 0 << qint64(0);
    }

    void moreWaitingCount()
    {
        QFETCH(qint64, count);
        QFETCH(int, listed);
        QFETCH(int, resolved);
        QFETCH(qint64, more);
        QList<BWApproval> approvals;
        // The set starts with an id that no approval has. It must not be subtracted: if it were,
        // the first row would give 8 instead of 9.
        QSet<QString> resolvedIDs{QStringLiteral("not-listed")};
        for (int i = 0; i < listed; ++i) {
            approvals.append(
                BWApproval{QStringLiteral("a%1").arg(i), QStringLiteral("Approval"), {}, QStringLiteral("review"), {}});
            // Marks the first approvals in the list as resolved, so a row's resolved number should
            // not exceed its listed number; any excess has no effect.
            if (i < resolved)
                resolvedIDs.insert(approvals.last().id);
        }
        QCOMPARE(TodayGlance::moreWaitingCount(count, approvals, resolvedIDs), more);
    }

    void meetingCountdownOnUntilTheUserTurnsItOff()
    {
        QTemporaryDir dir;
        // The settings live in a temporary directory, so the test neither reads nor changes the
        // user's own. The directory is declared first and is therefore removed after the settings
        // object is gone.
        platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.conf")));
        // Nothing is stored under the key yet, and a missing value has to count as on.
        QVERIFY(TodayGlance::meetingCountdownEnabled(defaults));
        defaults.setValue(BWShowMeetingCountdown, false);
        QVERIFY(!TodayGlance::meetingCountdownEnabled(defaults));
        // As stored and read back from the file.
        platform::UserDefaults reread(dir.filePath(QStringLiteral("defaults.conf")));
        // The first object is still alive here, so its change must be visible to a second one
        // without waiting for its destruction.
        QVERIFY(!TodayGlance::meetingCountdownEnabled(reread));
        defaults.setValue(BWShowMeetingCountdown, true);
        QVERIFY(TodayGlance::meetingCountdownEnabled(defaults));
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestTodayGlance)
#include "tst_today_glance.moc"
