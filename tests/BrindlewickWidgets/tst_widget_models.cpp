/*
 * Checks the plain data that the widgets display, without drawing anything: which task the next-up
 * widget picks and how it words the time, the day list with its counts, the inbox sentences, and
 * the toggling of one task in a snapshot. The tests start from a synced day or the never-synced
 * placeholder, change a few fields and compare the derived model with literal values. Times are
 * offsets in seconds from a fixed testNow of 09:00 UTC, and the clock is passed in, so neither the
 * machine's time nor its locale affects the result. The tests share no mutable state and can run
 * in any order.
 */
#include "BrindlewickWidgets/ContentModels.h"
#include "WidgetTestSupport.h"

#include <QTest>

using namespace widgets;
using Kind = UpNextModel::State::Kind;

// Qt Test finds the private slots through the meta-object and runs a slot with a matching _data
// slot once per table row. A new test must therefore be a private slot, and its table must carry
// exactly the slot's name plus _data.
class TestWidgetModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void upNextPicksTheTask_data()
    {
        QTest::addColumn<QList<BWTask>>("tasks");
        QTest::addColumn<QString>("expectedID");
        QTest::addColumn<bool>("done");
        // Here due is seconds from testNow, negative for the past; an empty value makes an undated
        // task, which is different from 0, due right now.
        const auto t = [](const char* id, std::optional<double> due, bool done = false) {
            return task(QString::fromLatin1(id), due ? std::optional(at(*due)) : std::nullopt, done);
        };
        // A task stays eligible for 1800 s after it is due. The one due at -1740 s is inside that
        // window, and the earliest eligible time wins over +600 s.
        QTest::newRow("29 min ago beats in 10 min") << QList{t("late", 600), t("grace", -29 * 60)} << "grace" << false;
        // At -1860 s the old task has left the window, so a task two hours ahead is preferred.
        QTest::newRow("31 min ago loses to in 2 h") << QList{t("old", -31 * 60), t("later", 7200)} << "later" << false;
        QTest::newRow("exactly 30 min ago still counts") << QList{t("edge", -1800), t("later", 60)} << "edge" << false;
        // When no open task is within the window or ahead, the pick falls back to the earliest
        // overdue one, here -7200 s rather than -3600 s.
        QTest::newRow("all long past: the earliest") << QList{t("1h", -3600), t("2h", -7200)} << "2h" << false;
        QTest::newRow("equal due times keep snapshot order")
            << QList{t("first", 600), t("second", 600)} << "first" << false;
        // Completed tasks are skipped while an open one exists, even when they come first in the
        // list.
        QTest::newRow("only undated: the first open")
            << QList{t("done", {}, true), t("open", {}), t("open2", {})} << "open" << false;
        // With nothing open, list position decides and not the due time: the undated b wins
        // because it is last.
        QTest::newRow("all done: the last, done") << QList{t("a", 60, true), t("b", {}, true)} << "b" << true;
    }

    void upNextPicksTheTask()
    {
        QFETCH(QList<BWTask>, tasks);
        QFETCH(QString, expectedID);
        QFETCH(bool, done);
        // The day must be a synced one; the placeholder is expected to give Kind::notSynced
        // instead of a task.
        BWSnapshot day = syncedDay();
        day.tasksToday = tasks;
        const UpNextModel::State state = UpNextModel::pickState(day, testNow);
        QCOMPARE(state.kind, Kind::task);
        QCOMPARE(state.task.id, expectedID);
        QCOMPARE(state.done, done);
    }

    void upNextTexts()
    {
        // Never synced and synced without tasks are separate states with separate greetings, and
        // neither has an AM or PM part.
        QCOMPARE(UpNextModel::make(placeholderSnapshot(), testNow, utcClock()),
                 (UpNextModel{{Kind::notSynced, {}, false}, QStringLiteral("Hello"), std::nullopt}));
        QCOMPARE(UpNextModel::make(syncedDay(), testNow, utcClock()),
                 (UpNextModel{{Kind::free, {}, false}, QStringLiteral("Free"), std::nullopt}));

        BWSnapshot day = syncedDay();
        day.tasksToday = {task(QStringLiteral("a"), at(3600 + 300))}; // 10:05 UTC
        // The locale decides whether the day period is split off: en_US gives "10:05" plus "AM",
        // while the 24-hour de_DE gives the same digits and no period.
        UpNextModel model = UpNextModel::make(day, testNow, utcClock("en_US"));
        QCOMPARE(model.time, QStringLiteral("10:05"));
        QCOMPARE(model.period, std::optional(QStringLiteral("AM")));
        model = UpNextModel::make(day, testNow, utcClock("de_DE"));
        QCOMPARE(model.time, QStringLiteral("10:05"));
        QCOMPARE(model.period, std::nullopt);

        // An undated task has no clock time to show, so its label is used, recased word by word;
        // without a label the text falls back to "Today".
        day.tasksToday = {task(QStringLiteral("a"))};
        day.tasksToday[0].dueLabel = QStringLiteral("tHIS eVENING");
        QCOMPARE(UpNextModel::make(day, testNow, utcClock()).time, QStringLiteral("This Evening"));
        day.tasksToday[0].dueLabel.reset();
        QCOMPARE(UpNextModel::make(day, testNow, utcClock()).time, QStringLiteral("Today"));
    }

    void todayModel()
    {
        const TodayModel never = TodayModel::make(placeholderSnapshot(), utcClock());
        QCOMPARE(never,
                 (TodayModel{QStringLiteral("Today"),
                             QString(),
                             0,
                             false,
                             {},
                             QStringLiteral("Open Brindlewick to see your day.")}));
        // A synced day without tasks has fraction 0 and is not counted as all done, so an empty
        // list can't produce the "All clear." title.
        const TodayModel clear = TodayModel::make(syncedDay(), utcClock());
        QCOMPARE(clear,
                 (TodayModel{QStringLiteral("Today"),
                             QStringLiteral("NOTHING DUE"),
                             0,
                             false,
                             {},
                             QStringLiteral("Nothing planned. A clear day.")}));

        // Indices 0, 3 and 6 are done. The label counts all seven tasks although the rows stop at
        // five, so task 6 adds to "3 OF 7" without being listed.
        BWSnapshot seven = syncedDay();
        for (int i = 0; i < 7; ++i)
            seven.tasksToday.append(task(QString::number(i), std::nullopt, i % 3 == 0));
        const TodayModel model = TodayModel::make(seven, utcClock());
        QCOMPARE(model.doneLabel, QStringLiteral("3 OF 7 DONE"));
        QCOMPARE(model.rows.size(), 5);
        QCOMPARE(model.rows.last().id, QStringLiteral("4"));
        // A completed task keeps its place in the rows; done tasks are not moved to the end.
        QVERIFY(model.rows.first().isCompleted);
        QCOMPARE(model.rows.first().meta, QStringLiteral("TODAY"));
        QCOMPARE(model.emptyMessage, std::nullopt);

        BWSnapshot allDone = syncedDay();
        allDone.tasksToday = {task("a", {}, true), task("b", {}, true), task("c", {}, true)};
        const TodayModel done = TodayModel::make(allDone, utcClock());
        QCOMPARE(done.title, QStringLiteral("All clear."));
        QVERIFY(done.allDone);
        QCOMPARE(done.fraction, 1.0);
        QCOMPARE(done.doneLabel, QStringLiteral("3 OF 3 DONE"));
    }

    void inboxLines_data()
    {
        QTest::addColumn<BWSnapshot>("snapshot");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("detail");
        // Both counts vary while the summary's time stays at 08:00 UTC, which is where "8 AM" in
        // the eyebrow comes from.
        const auto withInbox = [](qint64 newCount, qint64 needs) {
            BWSnapshot day = syncedDay();
            day.inbox = BWInboxSummary{newCount, needs, at(-3600)}; // 08:00 UTC
            return day;
        };
        QTest::newRow("never synced") << placeholderSnapshot() << "INBOX"
                                      << "Open the app"
                                      << "to sync.";
        // Without a summary there is no time to show, so the eyebrow is the bare word; the empty
        // detail column stands for no second line.
        QTest::newRow("no summary") << syncedDay() << "INBOX"
                                    << "All caught up." << QString();
        QTest::newRow("one needs you") << withInbox(0, 1) << "INBOX \u00B7 8 AM"
                                       << "0 new."
                                       << "1 needs you.";
        QTest::newRow("none need you") << withInbox(3, 0) << "INBOX \u00B7 8 AM"
                                       << "3 new."
                                       << "None need you.";
        QTest::newRow("two need you") << withInbox(0, 2) << "INBOX \u00B7 8 AM"
                                      << "0 new."
                                      << "2 need you.";
        // Five digits are still written out, without a thousands separator; the six digits of
        // 123456 in the next row become 123K.
        QTest::newRow("no grouping") << withInbox(12345, 0) << "INBOX \u00B7 8 AM"
                                     << "12345 new."
                                     << "None need you.";
        // Counts too long for the line are shortened, never cut.
        QTest::newRow("huge counts") << withInbox(9007199254740991, 123456) << "INBOX \u00B7 8 AM"
                                     << "9007T new."
                                     << "123K need you.";
    }

    void inboxLines()
    {
        QFETCH(BWSnapshot, snapshot);
        QFETCH(QString, eyebrow);
        QFETCH(QString, main);
        QFETCH(QString, detail);
        // The widgets:: prefix is required: inside this class the plain name would find the test
        // slot and not the function under test.
        const InboxLines lines = widgets::inboxLines(snapshot, utcClock("en_US"));
        QCOMPARE(lines.eyebrow, eyebrow);
        QCOMPARE(lines.main, main);
        QCOMPARE(lines.detail.value_or(QString()), detail);
    }

    void toggledSnapshotFlipsOnlyTheFirstMatch()
    {
        BWSnapshot day = syncedDay();
        // The two tasks named dup differ in completion, so flipping the second one or both would
        // give a different snapshot from flipping the first.
        day.tasksToday = {task("a"), task("dup"), task("dup", {}, true)};
        const auto flipped = toggledSnapshot(day, QStringLiteral("dup"));
        QVERIFY(flipped);
        // The second member is the task's state after the toggle, true here because the first dup
        // was open.
        QCOMPARE(flipped->second, true);
        BWSnapshot expected = day;
        expected.tasksToday[1].isCompleted = true;
        QCOMPARE(flipped->first, expected);
        // An unknown id yields no snapshot at all rather than an unchanged copy, and ids are
        // matched case-sensitively.
        QCOMPARE(toggledSnapshot(day, QStringLiteral("missing")), std::nullopt);
        QCOMPARE(toggledSnapshot(day, QStringLiteral("DUP")), std::nullopt);
    }
};

// No GUI application is created, which is enough here because no fonts or painting are involved.
QTEST_GUILESS_MAIN(TestWidgetModels)
#include "tst_widget_models.moc"
