/*
 * Checks how a Brief turns a snapshot, an instant and a clock into the texts and the short item
 * list of a widget. Most tests take a placeholder, synced or preview snapshot, change the few
 * fields they are about, build a Brief and compare its public fields; metaRules calls the static
 * helpers directly, and the last test looks at the preview snapshot itself. Expected times follow
 * from testNow, which is 09:00 UTC on 16 December 2026, with at(n) lying n seconds from it.
 */
#include "BrindlewickWidgets/Brief.h"
#include "BrindlewickWidgets/PreviewSnapshot.h"
#include "WidgetTestSupport.h"

#include <QTest>

using namespace widgets;

namespace {
// Keeps the items' order, so one comparison of the result checks which items were chosen, how many
// and in what order.
QStringList ids(const Brief& brief)
{
    QStringList result;
    for (const BriefItem& item : brief.items)
        result.append(item.id);
    return result;
}

BWApproval approval(const QString& title)
{
    BWApproval approval;
    approval.id = title;
    approval.title = title;
    approval.kind = QStringLiteral("review");
    return approval;
}
} // namespace

class TestWidgetBrief : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The headline depends on the missing sync and not on an empty list: with one task the brief
    // lists it, yet still asks to open the app.
    void neverSyncedStillListsItsTasks()
    {
        const Brief empty(placeholderSnapshot(), testNow, utcClock());
        QCOMPARE(empty.eyebrow, QStringLiteral("MORNING BRIEF"));
        QCOMPARE(empty.greeting, QStringLiteral("Good morning."));
        QCOMPARE(empty.headline, QStringLiteral("Open Brindlewick to begin."));
        QVERIFY(empty.items.isEmpty());
        QCOMPARE(empty.footer, std::nullopt);

        BWSnapshot unsynced = placeholderSnapshot();
        unsynced.tasksToday = {task(QStringLiteral("a"), at(600))};
        const Brief brief(unsynced, testNow, utcClock());
        QCOMPARE(ids(brief), QStringList{QStringLiteral("task-a")});
        QCOMPARE(brief.headline, QStringLiteral("Open Brindlewick to begin."));
    }

    void twoItemsWhenApprovalsWait()
    {
        BWSnapshot day = syncedDay();
        // The order is shuffled, so the brief has to sort by due time. The done, undated and past
        // tasks must drop out: the done one is due before task 1, and the past one lies a mere
        // second before testNow. Task 4 qualifies but comes fourth.
        day.tasksToday = {task("4", at(4000)),         task("1", at(1000)), task("3", at(3000)), task("2", at(2000)),
                          task("done", at(500), true), task("undated"),     task("past", at(-1))};
        const Brief three(day, testNow, utcClock());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(ids(three), (QStringList{"task-1", "task-2", "task-3"}));
        QCOMPARE(three.headline, QStringLiteral("Three things matter."));

        // Five approvals wait but one is listed. The title uses the count, and the meta names the
        // listed one and counts the rest, 5 - 1 = 4.
        day.approvalsCount = 5;
        day.approvals = {approval(QStringLiteral("  Send the deck. \n"))};
        const Brief withApprovals(day, testNow, utcClock());
        QCOMPARE(ids(withApprovals), (QStringList{"task-1", "task-2", "approvals"}));
        const BriefItem& last = withApprovals.items.last();
        QCOMPARE(last.title, QStringLiteral("5 approvals waiting"));
        QCOMPARE(last.timeLabel, QStringLiteral("ANYTIME"));
        QCOMPARE(last.meta, std::optional(QStringLiteral("Send the deck and 4 more")));
        QCOMPARE(withApprovals.headline, QStringLiteral("Three things matter."));
    }

    void approvalCounts()
    {
        BWSnapshot one = syncedDay();
        one.approvalsCount = 1;
        const Brief single(one, testNow, utcClock());
        QCOMPARE(ids(single), QStringList{QStringLiteral("approvals")});
        QCOMPARE(single.items.first().title, QStringLiteral("1 approval waiting"));
        QCOMPARE(single.items.first().meta, std::nullopt);
        QCOMPARE(single.headline, QStringLiteral("One thing matters."));

        BWSnapshot listed = syncedDay();
        // The count stays as syncedDay sets it, which yields no approvals item in the first brief
        // of twoItemsWhenApprovalsWait, so the 2 comes from the list's length.
        listed.approvals = {approval(QStringLiteral("First")), approval(QStringLiteral("Second"))};
        const Brief two(listed, testNow, utcClock());
        QCOMPARE(two.items.first().title, QStringLiteral("2 approvals waiting"));
        QCOMPARE(two.items.first().meta, std::optional(QStringLiteral("First and 1 more")));
    }

    void meetingsOnceAndTasksFirstAtTheSameInstant()
    {
        BWSnapshot day = syncedDay();
        day.nextMeeting = meeting(QStringLiteral("m"), at(3600), at(5400));
        // Began one second ago and runs for 600 more, yet it is left out: the start decides, not
        // the end.
        day.upcomingMeetings = {meeting(QStringLiteral("started"), at(-1), at(600)),
                                meeting(QStringLiteral("m"), at(3600)),
                                meeting(QStringLiteral("short"), at(7200), at(7230))};
        day.tasksToday = {task(QStringLiteral("t"), at(3600))};
        const Brief brief(day, testNow, utcClock());
        QCOMPARE(ids(brief), (QStringList{"task-t", "meeting-m", "meeting-short"}));
        QCOMPARE(brief.items.at(1).meta, std::optional(QStringLiteral("30 min")));
        // Lasts 7230 - 7200 = 30 seconds, less than a whole minute, so no length is shown.
        QCOMPARE(brief.items.at(2).meta, std::nullopt);
        QCOMPARE(brief.items.at(1).timeLabel, QStringLiteral("10:00 AM"));
    }

    // Each meta is the first text that applies: for a meeting the sources come before the
    // provider, for a task the source label before the estimate. An empty label or a count of zero
    // is passed over.
    void metaRules()
    {
        BWMeeting withSources = meeting(QStringLiteral("m"), at(0));
        withSources.provider = QStringLiteral("Zoom");
        withSources.sourceCount = 1;
        QCOMPARE(Brief::meetingMeta(withSources), std::optional(QStringLiteral("Brief ready, with 1 source")));
        withSources.sourceCount = 0;
        QCOMPARE(Brief::meetingMeta(withSources), std::optional(QStringLiteral("On Zoom")));

        BWTask source = task(QStringLiteral("a"));
        source.sourceLabel = QStringLiteral("EMAIL");
        source.estimateMinutes = 5;
        QCOMPARE(Brief::taskMeta(source), std::optional(QStringLiteral("From email")));
        source.sourceLabel = QString();
        QCOMPARE(Brief::taskMeta(source), std::optional(QStringLiteral("About 5 min")));

        BWSnapshot day = syncedDay();
        day.capturedOvernightCount = 1;
        QCOMPARE(Brief::overnightFooter(day), std::optional(QStringLiteral("1 message captured overnight")));
        day.capturedOvernightCount = 0;
        QCOMPARE(Brief::overnightFooter(day), std::nullopt);
    }

    // The periods change at 12:00 and 17:00, and the rows sit close to those edges. The eyebrow
    // shows the fetch time when it falls in the same period of the same day as now.
    void periodsAndEyebrow_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("11:59 morning") << "2026-12-16T11:59:00Z"
                                       << "2026-12-16T08:05:00Z"
                                       << "en_US"
                                       << "MORNING BRIEF \u00B7 8:05 AM"
                                       << "Good morning, Ann.";
        QTest::newRow("24-hour fetch time") << "2026-12-16T11:00:00Z"
                                            << "2026-12-16T08:05:00Z"
                                            << "de_DE"
                                            << "MORNING BRIEF \u00B7 08:05"
                                            << "Good morning, Ann.";
        QTest::newRow("12:00 afternoon, fetched in the morning") << "2026-12-16T12:10:00Z"
                                                                 << "2026-12-16T11:50:00Z"
                                                                 << "en_US"
                                                                 << "AFTERNOON BRIEF"
                                                                 << "Good afternoon, Ann.";
        QTest::newRow("16:59 afternoon") << "2026-12-16T16:59:00Z"
                                         << "2026-12-16T16:00:00Z"
                                         << "en_US"
                                         << "AFTERNOON BRIEF \u00B7 4:00 PM"
                                         << "Good afternoon, Ann.";
        // Both times are in an evening, but not the same one, so the time is left out.
        QTest::newRow("17:00 evening, fetched yesterday evening") << "2026-12-16T17:00:00Z"
                                                                  << "2026-12-15T20:00:00Z"
                                                                  << "en_US"
                                                                  << "EVENING BRIEF"
                                                                  << "Good evening, Ann.";
    }

    void periodsAndEyebrow()
    {
        QFETCH(QString, now);
        QFETCH(QString, fetched);
        QFETCH(QString, locale);
        QFETCH(QString, eyebrow);
        QFETCH(QString, greeting);
        BWSnapshot day = syncedDay();
        // The trailing Z makes the parsed time UTC, to match utcClock; without it the string would
        // be read as local time.
        day.fetchedAt = platform::Instant::fromDateTime(QDateTime::fromString(fetched, Qt::ISODate));
        day.userFirstName = QStringLiteral("Ann");
        const Brief brief(day, platform::Instant::fromDateTime(QDateTime::fromString(now, Qt::ISODate)),
                          utcClock(locale.toLatin1().constData()));
        QCOMPARE(brief.eyebrow, eyebrow);
        QCOMPARE(brief.greeting, greeting);
        day.userFirstName = QString();
        // Without a name the comma has to go too. testNow replaces the row's time here, so this
        // checks the morning greeting.
        QVERIFY(!Brief(day, testNow, utcClock()).greeting.contains(QLatin1Char(',')));
    }

    // The meeting, 840 seconds ahead, comes before the task due in 5400 seconds, and the approvals
    // item takes the last place whatever the times are.
    void briefOfThePreviewSnapshot()
    {
        const BWSnapshot sample = previewSnapshot(testNow, QTimeZone::utc());
        const Brief brief(sample, testNow, utcClock());
        QCOMPARE(ids(brief), (QStringList{"meeting-m1", "task-t2", "approvals"}));
        QCOMPARE(brief.items.at(0).title, QStringLiteral("Pricing review with Corva"));
        QCOMPARE(brief.items.at(0).meta, std::optional(QStringLiteral("Brief ready, with 3 sources")));
        QCOMPARE(brief.items.at(1).meta, sample.tasksToday.at(1).projectName);
        QCOMPARE(brief.items.at(2).title, QStringLiteral("1 approval waiting"));
        QCOMPARE(brief.items.at(2).meta,
                 std::optional(QStringLiteral("Send Ilsen the Q4 scope follow-up from Thursday's call")));
        QCOMPARE(brief.headline, QStringLiteral("Three things matter."));
        QCOMPARE(brief.eyebrow, QStringLiteral("MORNING BRIEF \u00B7 9:00 AM"));
        QCOMPARE(brief.greeting, QStringLiteral("Good morning, Odrin."));
        QCOMPARE(brief.footer, std::optional(QStringLiteral("214 Slack messages captured overnight")));
    }

    // The sample depends on the instant and zone passed in, so two builds compare equal; a random
    // value in it would break that.
    void previewSnapshotIsBuiltFromItsInstant()
    {
        QCOMPARE(previewSnapshot(testNow, QTimeZone::utc()), previewSnapshot(testNow, QTimeZone::utc()));
        // 07:00 in Berlin is before 08:00: the inbox's start lies ahead.
        const QTimeZone berlin("Europe/Berlin");
        const platform::Instant early =
            platform::Instant::fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(7, 0), berlin));
        const BWSnapshot sample = previewSnapshot(early, berlin);
        // The inbox starts at a time of day in the given zone, while the meeting and the task
        // below are offsets from the instant, here 07:14 and 08:30. At 07:00 the start must stay
        // today's 08:00 and not fall back to yesterday's.
        QCOMPARE(sample.inbox->since.toDateTime().toTimeZone(berlin).time(), QTime(8, 0));
        QCOMPARE(sample.inbox->since.toDateTime().toTimeZone(berlin).date(), QDate(2026, 12, 16));
        QCOMPARE(sample.nextMeeting->startAt, early.addingSeconds(840));
        QCOMPARE(sample.tasksToday.at(1).dueAt, std::optional(early.addingSeconds(5400)));
    }
};

// Nothing here draws or loads fonts, so a core application is enough. The include after it brings
// in the generated code for a Q_OBJECT class declared in a .cpp.
QTEST_GUILESS_MAIN(TestWidgetBrief)
#include "tst_widget_brief.moc"
