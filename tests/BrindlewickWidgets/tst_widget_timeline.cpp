/*
 * Checks when the widgets get new timeline entries and what each entry carries. The date function
 * is tested first on its own: it collects meeting starts and ends, task due times and the moments
 * 1800 s after them, then keeps those from now to six hours ahead, sorted, without repeats and
 * limited in number. The provider tests then pass in a fixed clock, a snapshot reader and a
 * session check as callables, so they can count reads and change the session between calls.
 * Preview and placeholder requests are expected to work from sample data and leave both sources
 * alone.
 */
#include "BrindlewickWidgets/BWSnapshotProvider.h"
#include "WidgetTestSupport.h"

#include <QTest>

using namespace widgets;
using platform::Instant;

namespace {
// Offsets from now, in seconds, of the dates after the first.
QList<double> offsets(const QList<Instant>& dates)
{
    QList<double> result;
    // The first date is skipped because it is now itself, which the caller compares separately; a
    // list holding now alone gives an empty result.
    for (qsizetype i = 1; i < dates.size(); ++i)
        result.append(dates.at(i).secondsSince(testNow));
    return result;
}
} // namespace

class TestWidgetTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timelineDates_data()
    {
        QTest::addColumn<BWSnapshot>("snapshot");
        QTest::addColumn<QList<double>>("expected");

        // A never-synced snapshot offers no moments at which the display would change, so the
        // empty list means now and nothing after it.
        QTest::newRow("never synced: now alone") << placeholderSnapshot() << QList<double>{};

        // The window is 21600 s and includes its end. The first meeting starts at 21000 s and is
        // kept, but its end at 22800 s is dropped; the second starts at exactly 21600 s and stays,
        // while its end one second later goes.
        BWSnapshot boundary = syncedDay();
        boundary.nextMeeting = meeting(QStringLiteral("m"), at(5 * 3600 + 50 * 60), at(6 * 3600 + 20 * 60));
        boundary.upcomingMeetings = {meeting(QStringLiteral("edge"), at(21600), at(21601))};
        QTest::newRow("six hours: start kept, later end dropped, the edge stays")
            << boundary << QList<double>{5 * 3600 + 50 * 60, 21600};

        // Each open dated task also counts at due + 1800 s, when its grace time runs out: 0 gives
        // 1800, -1200 gives 600, and -2400 gives -600, which is already past. The done and undated
        // tasks add nothing.
        BWSnapshot tasks = syncedDay();
        tasks.tasksToday = {task(QStringLiteral("now"), at(0)), task(QStringLiteral("20 min ago"), at(-1200)),
                            task(QStringLiteral("40 min ago"), at(-2400)), task(QStringLiteral("done"), at(600), true),
                            task(QStringLiteral("undated"))};
        QTest::newRow("due now and 20 min ago give due + 1800 s only") << tasks << QList<double>{600, 1800};

        // The same meeting appears in both fields, and its end coincides with both due times, so
        // 1200 has four sources but is listed once. The last value is 1200 + 1800 = 3000.
        BWSnapshot twice = syncedDay();
        twice.nextMeeting = meeting(QStringLiteral("m"), at(600), at(1200));
        twice.upcomingMeetings = {meeting(QStringLiteral("m"), at(600), at(1200))};
        twice.tasksToday = {task(QStringLiteral("a"), at(1200)), task(QStringLiteral("b"), at(1200))};
        QTest::newRow("repeated instants once, sorted") << twice << QList<double>{600, 1200, 3000};
    }

    void timelineDates()
    {
        QFETCH(BWSnapshot, snapshot);
        QFETCH(QList<double>, expected);
        // The qualified name is needed because the test slot of the same name hides the free
        // function here.
        const QList<Instant> dates = widgets::timelineDates(snapshot, testNow);
        QCOMPARE(dates.first(), testNow);
        QCOMPARE(offsets(dates), expected);
    }

    void fortyCandidatesGiveNowAndTheTwentyThreeEarliest()
    {
        BWSnapshot snapshot = syncedDay();
        for (int i = 40; i >= 1; --i) // given latest first: the result must still be sorted
            snapshot.upcomingMeetings.append(meeting(QString::number(i), at(i * 60)));
        const QList<Instant> dates = widgets::timelineDates(snapshot, testNow);
        // The limit of 24 includes now, leaving room for 23 meetings. Sorting has to come before
        // the cut: cutting the reversed input first would keep the latest meetings instead of
        // minutes 1 to 23.
        QCOMPARE(dates.size(), 24);
        QCOMPARE(dates.first(), testNow);
        QCOMPARE(dates.last(), at(23 * 60));
        QVERIFY(std::is_sorted(dates.begin(), dates.end()));
    }

    void timelineReadsTheFileAndTheSessionEachTime()
    {
        BWSnapshot day = syncedDay();
        day.tasksToday = {task(QStringLiteral("a"), at(3600))};
        auto clock = std::make_shared<platform::FixedClock>(testNow);
        int reads = 0;
        bool signedIn = true;
        // The lambdas capture by reference, so later changes to signedIn reach the provider. The
        // captured variables are declared before it and therefore outlive it.
        BWSnapshotProvider provider({clock,
                                     [&] {
                                         ++reads;
                                         return std::optional(day);
                                     },
                                     [&] { return signedIn; }});

        const platform::WidgetTimeline timeline = provider.timeline();
        // The entries are now, the due time at 3600 s and the end of its grace time at 5400 s.
        QCOMPARE(timeline.entries.size(), 3);
        // A reload is asked for after 900 s, well before the later entries are due, so the
        // timeline is renewed rather than played to its end.
        QCOMPARE(timeline.reloadAfter, at(900).toDateTime());
        for (const platform::WidgetEntryPtr& entry : timeline.entries) {
            // The timeline holds base-class pointers. The cast is unchecked and relies on this
            // provider creating BWWidgetEntry objects.
            const auto& widgetEntry = static_cast<const BWWidgetEntry&>(*entry);
            QCOMPARE(widgetEntry.snapshot(), day);
            QVERIFY(widgetEntry.canMutate());
        }
        signedIn = false;
        // The temporary timeline lives until the end of this full expression, so the reference
        // into it is valid for the call; it must not be stored.
        QVERIFY(!static_cast<const BWWidgetEntry&>(*provider.timeline().entries.first()).canMutate());
        // Two timelines mean two reads: the snapshot is read once per request and shared by its
        // entries, not read once for each of them.
        QCOMPARE(reads, 2);
    }

    void missingFileGivesOneEntryOfTheEmptyDay()
    {
        auto clock = std::make_shared<platform::FixedClock>(testNow);
        BWSnapshotProvider provider({clock, [] { return std::nullopt; }, [] { return false; }});
        const platform::WidgetTimeline timeline = provider.timeline();
        // An absent snapshot is not an error: the provider substitutes the placeholder, which has
        // no later moments, so the single entry is for now.
        QCOMPARE(timeline.entries.size(), 1);
        const auto& entry = static_cast<const BWWidgetEntry&>(*timeline.entries.first());
        QCOMPARE(entry, BWWidgetEntry(testNow, placeholderSnapshot(), false));
        QCOMPARE(static_cast<const BWWidgetEntry&>(*provider.snapshot(false)),
                 BWWidgetEntry(testNow, placeholderSnapshot(), false));
    }

    void previewAndPlaceholderTouchNeitherFileNorSession()
    {
        auto clock = std::make_shared<platform::FixedClock>(testNow);
        bool touched = false;
        // Both callables record that they ran, and the session one would also deny changes. The
        // entries below can mutate all the same, which shows the value does not come from the
        // session.
        BWSnapshotProvider provider({clock,
                                     [&] {
                                         touched = true;
                                         return std::nullopt;
                                     },
                                     [&] {
                                         touched = true;
                                         return false;
                                     }});
        for (const platform::WidgetEntryPtr& entry : {provider.placeholder(), provider.snapshot(true)}) {
            const auto& widgetEntry = static_cast<const BWWidgetEntry&>(*entry);
            QVERIFY(widgetEntry.canMutate());
            QCOMPARE(widgetEntry.snapshot().userFirstName, std::optional(QStringLiteral("Odrin")));
            QCOMPARE(widgetEntry.instant(), testNow);
        }
        QVERIFY(!touched);
        // Built per request: a later request carries the later times.
        clock->advance(3600);
        // The provider shares ownership of the clock, so advancing it here is visible there, and
        // the sample's fetchedAt moves with it.
        const platform::WidgetEntryPtr later = provider.placeholder();
        QCOMPARE(static_cast<const BWWidgetEntry&>(*later).snapshot().fetchedAt, at(3600));
    }
};

// The provider needs no GUI application, since entries are only built and compared here, not
// painted.
QTEST_GUILESS_MAIN(TestWidgetTimeline)
#include "tst_widget_timeline.moc"
