/*
 * Drives TodayGlanceModel through task ticks, approvals, captures and refreshes, and checks the
 * state it shows after each step. The model gets a fixed clock, a scheduler moved by hand and a
 * data source that keeps a call open until the test answers it. A test therefore acts, checks what
 * shows while the call is open, answers it, waits with a QTRY macro for the model to take the
 * answer in, and only then advances the scheduler. The clock and the scheduler are separate
 * objects: moving one leaves the other where it was. Only the scheduler test near the end runs on
 * real timers.
 */
#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "GlanceTestSupport.h"
#include "platform/NotificationCenter.h"
#include "support/TestSandbox.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace std::chrono_literals;
using platform::Instant;
using ApprovalState = TodayGlanceModel::ApprovalState;
using CaptureState = TodayGlanceModel::CaptureState;

namespace {

// Wednesday 2026-12-16, 10:00 in Berlin.
const Instant morning = Instant::fromSecondsSince1970(1797411600);

// These sentences are compared whole with what the model reports, so a change of wording in the
// model has to be repeated here. The service test spells out three of them again: the ones for
// completing, dismissing and saving.
const QString completeRefused = QStringLiteral("Couldn't complete that task. Try again.");
const QString reopenRefused = QStringLiteral("Couldn't reopen that task. Try again.");
const QString approveRefused = QStringLiteral("Couldn't send. Nothing went out; try again.");
const QString dismissRefused = QStringLiteral("Couldn't dismiss that. Try again.");
const QString captureRefused = QStringLiteral("Couldn't save. Try again.");
const QString notConnected = QStringLiteral("Not connected yet. Open Brindlewick to capture.");

// The title is built from the id, so two approvals with different ids also differ in their visible
// text, and two built from the same id have the same id, title and kind of review. Tests can
// therefore pass a newly built approval to the model instead of fetching the listed one.
BWApproval approval(const QString& id)
{
    return BWApproval{id, QStringLiteral("Approve ") + id, std::nullopt, QStringLiteral("review"), std::nullopt};
}

// Six tasks (t1 and t4 done) and three approvals of five waiting.
BWSnapshot sampleDay(Instant fetchedAt = morning)
{
    // Starting from the placeholder fills the fields that are not set here; setting fetchedAt is
    // what turns it into a day that has been fetched.
    BWSnapshot day = placeholderSnapshot();
    day.fetchedAt = fetchedAt;
    day.userFirstName = QStringLiteral("Ada");
    for (int i = 0; i < 6; ++i) {
        BWTask task;
        task.id = QStringLiteral("t%1").arg(i);
        task.title = QStringLiteral("Task %1").arg(i);
        task.isCompleted = i == 1 || i == 4;
        day.tasksToday.append(task);
    }
    day.approvals = {approval(QStringLiteral("a1")), approval(QStringLiteral("a2")), approval(QStringLiteral("a3"))};
    // The count is larger than the list on purpose. With a1 shown, moreWaitingCount is 5 - 1 = 4,
    // a number the three listed approvals alone could not give.
    day.approvalsCount = 5;
    return day;
}

// Folds order and done state into one comparable list. The sample day gives t0, t1✓, t2, t3, t4✓,
// t5, so a single QCOMPARE catches a moved task as well as a wrongly ticked one.
QStringList ids(const QList<BWTask>& tasks)
{
    QStringList result;
    for (const BWTask& task : tasks)
        result.append(task.id + (task.isCompleted ? QStringLiteral("✓") : QString()));
    return result;
}

// Gives a null string when no approval is pending, so a test that expects a certain id fails with
// a readable mismatch instead of dereferencing an empty optional.
QString shownApproval(const TodayGlanceModel& model)
{
    const std::optional<BWApproval> pending = model.pendingApproval();
    return pending ? pending->id : QString();
}

} // namespace

// Each test function, and each data row of one, runs between its own init and cleanup, so no
// model, call or timer is carried from one to the next. The model shares ownership of the clock
// and the scheduler with the fixture, but sees the data source only through a raw pointer.
class TestGlanceModel : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::shared_ptr<platform::FixedClock> m_clock;
    std::shared_ptr<ManualScheduler> m_scheduler;
    std::shared_ptr<PromisedDataSource> m_source;
    // Read each time the model asks for its data source, not once at construction. Flipping it in
    // the middle of a test connects or disconnects the existing model.
    bool m_connected = true;
    std::unique_ptr<TodayGlanceModel> m_model;

    // Replaces any earlier model. The new one is built before the old one is destroyed, so for a
    // moment both exist on the same clock and scheduler. The fixture's clock, scheduler and source
    // must already be set.
    void makeModel(const BWSnapshot& snapshot)
    {
        m_model = std::make_unique<TodayGlanceModel>(
            snapshot, [this]() -> BWDataSource* { return m_connected ? m_source.get() : nullptr; }, m_clock,
            m_scheduler);
    }

    // Answers a call and waits until the model has taken the answer in.
    void answer(const QString& call, bool accept = true)
    {
        // The spy has to exist before the call is answered; otherwise a change signalled during
        // the answer would be missed and the wait below would time out. It sees any change of the
        // model, so use this helper only when nothing else is about to change it.
        QSignalSpy changed(m_model.get(), &TodayGlanceModel::changed);
        if (accept)
            m_source->succeed(call);
        else
            m_source->fail(call);
        // On a timeout this macro returns from the helper only. The failure is recorded, but the
        // calling test goes on with its next line.
        QTRY_VERIFY(!changed.isEmpty());
    }

    // Looks in tasks(), which has the user's unanswered ticks laid over the day, so the result is
    // the row as the user sees it. The id must be one of the listed tasks, t0 to t5 for the sample
    // day, because the found element is dereferenced directly.
    BWTask shownTask(const QString& id) const
    {
        const QList<BWTask> tasks = m_model->tasks();
        return *std::find_if(tasks.begin(), tasks.end(), [&](const BWTask& task) { return task.id == id; });
    }

private Q_SLOTS:
    // Also resets what outlives a test object: the published snapshot goes back to the
    // placeholder, so a day published by an earlier test cannot be mistaken for one published by
    // the next. The model itself starts on the sample day, which differs from that shared
    // snapshot.
    void init()
    {
        m_clock = std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        m_scheduler = std::make_shared<ManualScheduler>();
        m_source = std::make_shared<PromisedDataSource>();
        m_connected = true;
        publishSnapshot(placeholderSnapshot());
        makeModel(sampleDay());
    }

    void cleanup()
    {
        // The model goes first, so the failures handed out below find no model that would start
        // timers or new calls in response.
        m_model.reset();
        // Let every call finish before its data source goes.
        m_source->failAll();
        // Runs the events that the failed calls have posted while the source they refer to still
        // exists.
        QCoreApplication::processEvents();
    }

    // The baseline the other tests build on: two of six tasks done, a1 shown with four more
    // waiting, and both the approval and the capture state idle.
    void startsWithTheGivenDay()
    {
        QCOMPARE(m_model->snapshot(), sampleDay());
        QCOMPARE(m_model->now(), morning);
        QVERIFY(m_model->hasDataSource());
        QCOMPARE(m_model->approvalState(), ApprovalState::idle());
        QCOMPARE(m_model->captureState(), CaptureState::idle());
        QCOMPARE(m_model->doneCount(), 2);
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a1"));
        QCOMPARE(m_model->moreWaitingCount(), 4);
        QVERIFY(!m_model->isLoading());
        QVERIFY(!m_model->showsSignedOut());
    }

    // The rows sit on both sides of the limit. Four tasks are shown in full, while five already
    // drop to four, so a fifth task is hidden rather than given a row of its own.
    void visibleTasksShowFourOfFiveOrMore_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("visible");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("4") << 4 << 4;
        QTest::newRow("5") << 5 << 4;
        QTest::newRow("6") << 6 << 4;
    }

    void visibleTasksShowFourOfFiveOrMore()
    {
        QFETCH(int, count);
        QFETCH(int, visible);
        BWSnapshot day = sampleDay();
        day.tasksToday = day.tasksToday.first(count);
        m_model->apply(day);
        QCOMPARE(m_model->visibleTasks().size(), visible);
        // The size alone would also pass for the wrong four tasks; this checks that they are the
        // first ones, in the day's order.
        QCOMPARE(m_model->visibleTasks(), day.tasksToday.first(visible));
    }

    // Each row is the first or the last minute of a greeting, so a limit that is off by one minute
    // fails. Evening runs past midnight up to 04:59, hence the evening greeting at 00:00.
    void greetingByTheHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("00:00") << 0 << 0 << "Good evening.";
        QTest::newRow("04:59") << 4 << 59 << "Good evening.";
        QTest::newRow("05:00") << 5 << 0 << "Good morning.";
        QTest::newRow("11:59") << 11 << 59 << "Good morning.";
        QTest::newRow("12:00") << 12 << 0 << "Good afternoon.";
        QTest::newRow("16:59") << 16 << 59 << "Good afternoon.";
        QTest::newRow("17:00") << 17 << 0 << "Good evening.";
    }

    void greetingByTheHour()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, greeting);
        // Berlin wall-clock time; the process runs in another zone.
        m_clock->setNow(morning.addingSeconds((hour - 10) * 3600.0 + minute * 60.0));
        // Moving the clock does not reach the model by itself; tick() makes it read the time
        // again, and the greeting follows from that.
        m_model->tick();
        QCOMPARE(m_model->greeting(), greeting);
    }

    // Follows one task through open, sent and accepted. The value sent is the opposite of the
    // state in the task passed in, which is why the tests pass shownTask and not a task from the
    // original day.
    void tickShowsAtOnceAndOneChangePerTask()
    {
        QSignalSpy changed(m_model.get(), &TodayGlanceModel::changed);
        m_model->toggleTask(shownTask(QStringLiteral("t0")));
        QVERIFY(changed.count() >= 1);
        QVERIFY(shownTask(QStringLiteral("t0")).isCompleted);
        QCOMPARE(m_model->doneCount(), 3);
        // The row now shows it done; a second click before the answer is ignored.
        m_model->toggleTask(shownTask(QStringLiteral("t0")));
        m_model->toggleTask(shownTask(QStringLiteral("t1")));
        // Three toggles give two calls: the second toggle of t0 came while its first call was
        // open. The guard is per task, so t1 is still sent in the meantime.
        QCOMPARE(m_source->calls, (QStringList{"complete t0 true", "complete t1 false"}));
        QVERIFY(!shownTask(QStringLiteral("t1")).isCompleted);

        answer(QStringLiteral("complete t0 true"));
        // Accepted: the box stays ticked until a day is applied.
        QCOMPARE(m_model->taskOverrides().value(QStringLiteral("t0")), true);
        m_model->toggleTask(shownTask(QStringLiteral("t0")));
        // With the answer in, t0 can be toggled again, and since its row shows it done, the new
        // call asks for false.
        QCOMPARE(m_source->calls.last(), QStringLiteral("complete t0 false"));
        QVERIFY(!m_model->taskError());
    }

    void refusedChangeRevertsThatTaskWithItsSentence_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("message");
        QTest::newRow("ticked done") << "t0"
                                     << "complete t0 true" << completeRefused;
        QTest::newRow("reopened") << "t1"
                                  << "complete t1 false" << reopenRefused;
    }

    // Two changes are open at once and only one is refused, which shows that the revert is by task
    // and not a reset of all overrides. The sentence depends on the direction: t0 was being
    // completed, t1 reopened.
    void refusedChangeRevertsThatTaskWithItsSentence()
    {
        QFETCH(QString, task);
        QFETCH(QString, call);
        QFETCH(QString, message);
        const QStringList before = ids(m_model->tasks());
        m_model->toggleTask(shownTask(task));
        m_model->toggleTask(shownTask(QStringLiteral("t2")));
        m_source->fail(call, BWDataError::offline());
        // Waiting here also ensures that the message's timer has been started before the scheduler
        // is advanced below. Time advanced earlier would not count towards it.
        QTRY_COMPARE(m_model->taskError(), std::optional(message));
        QVERIFY(!m_model->taskOverrides().contains(task));
        // Only that task goes back; the other change still shows.
        QStringList expected = before;
        expected[2] = QStringLiteral("t2✓");
        QCOMPARE(ids(m_model->tasks()), expected);

        // Checks the four seconds exactly: the sentence is still there after 3999 ms and gone
        // after 4000 ms.
        m_scheduler->advance(3999ms);
        QCOMPARE(m_model->taskError(), std::optional(message));
        m_scheduler->advance(1ms);
        QCOMPARE(m_model->taskError(), std::nullopt);
        // The task can be tried again.
        m_model->toggleTask(shownTask(task));
        QCOMPARE(m_source->calls.last(), call);
    }

    // The first message appears at 0 ms and would end at 4000 ms; the second appears at 3000 ms
    // and ends at 7000 ms. The checks fall at 4500 ms, where a leftover first timer would have
    // cleared the second message, and at 7000 ms.
    void aNewerRefusalShowsForItsOwnFullTime()
    {
        m_model->toggleTask(shownTask(QStringLiteral("t0")));
        m_model->toggleTask(shownTask(QStringLiteral("t1")));
        m_source->fail(QStringLiteral("complete t0 true"));
        QTRY_COMPARE(m_model->taskError(), std::optional(completeRefused));
        m_scheduler->advance(3000ms);
        m_source->fail(QStringLiteral("complete t1 false"));
        QTRY_COMPARE(m_model->taskError(), std::optional(reopenRefused));
        m_scheduler->advance(1500ms); // the first message's time is over
        QCOMPARE(m_model->taskError(), std::optional(reopenRefused));
        m_scheduler->advance(2500ms);
        QCOMPARE(m_model->taskError(), std::nullopt);
    }

    // Applying a day keeps an override whose call is still open and drops one whose call has been
    // answered. Without the first half, a day fetched just before the tick would make the box jump
    // back while the change is on its way.
    void aDayAppliedMidFlightKeepsTheOverride()
    {
        m_model->toggleTask(shownTask(QStringLiteral("t0")));
        m_model->toggleTask(shownTask(QStringLiteral("t3")));
        answer(QStringLiteral("complete t3 true"));

        // A day fetched before either change reached the service.
        m_model->apply(sampleDay(morning.addingSeconds(30)));
        QVERIFY(shownTask(QStringLiteral("t0")).isCompleted); // still being sent
        QVERIFY(!shownTask(QStringLiteral("t3")).isCompleted); // finished: the day decides

        answer(QStringLiteral("complete t0 true"));
        // Now that the t0 call is answered, the next day removes its override too. The task stays
        // ticked because the day itself lists it as done.
        BWSnapshot after = sampleDay(morning.addingSeconds(60));
        after.tasksToday[0].isCompleted = true;
        m_model->apply(after);
        QVERIFY(m_model->taskOverrides().isEmpty());
        QVERIFY(shownTask(QStringLiteral("t0")).isCompleted);
    }

    // Approving sends nothing at first; it starts a five-second window. Undo one millisecond
    // before the end must stop the timer, so that the further minute produces no call.
    void undoWithinTheWindowSendsNothing()
    {
        m_model->approve(approval(QStringLiteral("a1")));
        QCOMPARE(m_model->approvalState(), ApprovalState::undoable(QStringLiteral("a1")));
        QCOMPARE(m_model->approvalDeadline(), std::optional(morning.addingSeconds(5)));
        m_scheduler->advance(4999ms);
        m_model->undoApproval();
        QCOMPARE(m_model->approvalState(), ApprovalState::idle());
        m_scheduler->advance(60s);
        QCOMPARE(m_source->calls, QStringList());
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a1"));
        // Undo leaves the deadline's value in place, so a deadline being present does not mean
        // that an approval can be undone. The approval state tells that.
        QCOMPARE(m_model->approvalDeadline(), std::optional(morning.addingSeconds(5)));
    }

    // Once the window has closed, the approval moves from undoable to sending and the call goes
    // out. From then on undo does nothing, and neither another approval nor a dismissal is
    // accepted until the answer arrives.
    void afterTheWindowItIsSentAndCannotBeUndone()
    {
        m_model->approve(approval(QStringLiteral("a1")));
        m_scheduler->advance(5s);
        QCOMPARE(m_model->approvalState(), ApprovalState::sending(QStringLiteral("a1")));
        QCOMPARE(m_source->calls, QStringList{"approve a1"});
        m_model->undoApproval();
        QCOMPARE(m_model->approvalState(), ApprovalState::sending(QStringLiteral("a1")));
        // One approval at a time.
        m_model->approve(approval(QStringLiteral("a2")));
        m_model->dismiss(approval(QStringLiteral("a2")));
        QCOMPARE(m_source->calls, QStringList{"approve a1"});
        // An approval counts as resolved only once the service has accepted it, unlike a
        // dismissal, which is hidden as soon as it is requested.
        QCOMPARE(m_model->resolvedApprovalIDs(), QSet<QString>());

        m_source->succeed(QStringLiteral("approve a1"));
        QTRY_COMPARE(m_model->approvalState(), ApprovalState::idle());
        QCOMPARE(m_model->resolvedApprovalIDs(), QSet<QString>{"a1"});
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a2"));
        // The day still says five: one is resolved and one is shown, which leaves 5 - 1 - 1 = 3.
        QCOMPARE(m_model->moreWaitingCount(), 3);
    }

    // A refusal returns to idle with a1 still shown, so it can be approved again. The new attempt
    // clears the old sentence at once, before its window has run out.
    void refusedApprovalStaysWithItsSentence()
    {
        m_model->approve(approval(QStringLiteral("a1")));
        m_scheduler->advance(5s);
        m_source->fail(QStringLiteral("approve a1"));
        QTRY_COMPARE(m_model->approvalState(), ApprovalState::idle());
        QCOMPARE(m_model->approvalError(), std::optional(approveRefused));
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a1"));
        m_model->approve(approval(QStringLiteral("a1")));
        QCOMPARE(m_model->approvalError(), std::nullopt);
    }

    // The dismissal is optimistic: a2 is shown before the service has answered, and a refusal puts
    // a1 back in its old place at the front. Dismissing it again clears the error without waiting
    // for the answer.
    void dismissHidesAtOnceAndComesBackWhenRefused()
    {
        m_model->dismiss(approval(QStringLiteral("a1")));
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a2"));
        QCOMPARE(m_source->calls, QStringList{"reject a1"});
        m_source->fail(QStringLiteral("reject a1"));
        QTRY_COMPARE(m_model->approvalError(), std::optional(dismissRefused));
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a1"));

        m_model->dismiss(approval(QStringLiteral("a1")));
        QCOMPARE(m_model->approvalError(), std::nullopt);
        m_source->succeed(QStringLiteral("reject a1")); // success changes nothing more
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a2"));
        QCOMPARE(m_model->approvalState(), ApprovalState::idle());
    }

    // The card with the Undo button must be the approval that can be undone,
    // whatever lands in front of it meanwhile.
    void theUndoableApprovalStaysShown()
    {
        m_model->dismiss(approval(QStringLiteral("a1")));
        m_model->approve(approval(QStringLiteral("a2")));
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a2"));
        // The dismissal fails: a1 is listed first again.
        m_source->fail(QStringLiteral("reject a1"));
        QTRY_COMPARE(m_model->approvalError(), std::optional(dismissRefused));
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a2"));

        // A new day puts another approval first and no longer lists a2.
        BWSnapshot newer = sampleDay(morning.addingSeconds(20));
        newer.approvals = {approval(QStringLiteral("a0")), approval(QStringLiteral("a1"))};
        m_model->apply(newer);
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a2"));
        m_scheduler->advance(5s);
        QCOMPARE(m_model->approvalState(), ApprovalState::sending(QStringLiteral("a2")));
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a2"));
        m_source->succeed(QStringLiteral("approve a2"));
        QTRY_COMPARE(m_model->approvalState(), ApprovalState::idle());
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a0"));
    }

    // Resolved ids are kept only as long as the day lists them. The newer day has dropped a1, so
    // its id is forgotten, while a2 is still listed and must stay hidden; a3 is shown as a result.
    void resolvedApprovalsFollowTheDay()
    {
        m_model->dismiss(approval(QStringLiteral("a1")));
        m_model->dismiss(approval(QStringLiteral("a2")));
        BWSnapshot newer = sampleDay(morning.addingSeconds(20));
        newer.approvals = {approval(QStringLiteral("a2")), approval(QStringLiteral("a3"))};
        m_model->apply(newer);
        QCOMPARE(m_model->resolvedApprovalIDs(), QSet<QString>{"a2"});
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a3"));
    }

    // Without a data source, ticks, approvals and dismissals leave the model's state as it was, so
    // nothing looks done that was not sent. A capture is different: it fails with a sentence
    // telling the user what to do, and its text stays.
    void withoutADataSourceNothingStarts()
    {
        m_connected = false;
        m_model->tick();
        QVERIFY(!m_model->hasDataSource());
        m_model->toggleTask(shownTask(QStringLiteral("t0")));
        m_model->approve(approval(QStringLiteral("a1")));
        m_model->dismiss(approval(QStringLiteral("a1")));
        QVERIFY(m_model->taskOverrides().isEmpty());
        QCOMPARE(m_model->approvalState(), ApprovalState::idle());
        QCOMPARE(shownApproval(*m_model), QStringLiteral("a1"));
        m_model->setCaptureText(QStringLiteral("Call the bank"));
        m_model->submitCapture();
        QCOMPARE(m_model->captureState(), CaptureState::failed(notConnected));
        m_model->refreshIfStale();
        QCOMPARE(m_source->calls, QStringList());

        // One installed later is picked up.
        m_connected = true;
        // The text set before is still in the field, so submitting again sends it without further
        // typing. The source is looked up anew for this attempt.
        m_model->submitCapture();
        QCOMPARE(m_source->calls, QStringList{"capture Call the bank"});
    }

    void blankCaptureIsIgnored()
    {
        m_model->setCaptureText(QStringLiteral("  \n\t \n"));
        m_model->submitCapture();
        QCOMPARE(m_model->captureState(), CaptureState::idle());
        QCOMPARE(m_source->calls, QStringList());
    }

    // On the scheduler, the first saved state starts at 0 ms and would end at 1600 ms. The second
    // starts at 1000 ms and must last until 2600 ms, so the checks at 2599 and 2600 ms also show
    // that the first timer no longer counts.
    void savedCaptureClearsOnlyTheTextItSent()
    {
        m_model->setCaptureText(QStringLiteral("  Buy milk \n"));
        m_model->submitCapture();
        QCOMPARE(m_model->captureState(), CaptureState::saving());
        QCOMPARE(m_source->calls, QStringList{"capture Buy milk"});
        m_model->submitCapture(); // one at a time
        QCOMPARE(m_source->calls.size(), 1);
        m_source->succeed(QStringLiteral("capture Buy milk"));
        QTRY_COMPARE(m_model->captureState(), CaptureState::saved());
        QCOMPARE(m_model->captureText(), QString());

        m_model->setCaptureText(QStringLiteral("Buy eggs"));
        m_model->submitCapture(); // allowed while "saved" shows
        m_model->setCaptureText(QStringLiteral("Buy eggs and flour"));
        m_scheduler->advance(1000ms);
        m_source->succeed(QStringLiteral("capture Buy eggs"));
        QTRY_COMPARE(m_model->captureState(), CaptureState::saved());
        QCOMPARE(m_model->captureText(), QStringLiteral(" and flour"));
        // The second saved state lasts its own 1.6 s.
        m_scheduler->advance(1599ms);
        QCOMPARE(m_model->captureState(), CaptureState::saved());
        m_scheduler->advance(1ms);
        QCOMPARE(m_model->captureState(), CaptureState::idle());
    }

    // What the user typed while a capture was on its way: what was sent
    // leaves the field, what came after it stays; a text changed within
    // what was sent stays whole.
    void typingDuringTheSendKeepsOnlyWhatCameAfter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("left");
        QTest::newRow("unchanged") << "Buy milk"
                                   << "Buy milk"
                                   << "";
        QTest::newRow("typed on") << "Buy milk"
                                  << "Buy milk and eggs"
                                  << " and eggs";
        QTest::newRow("a new line") << "Buy milk"
                                    << "Buy milk\nCall Ada"
                                    << "\nCall Ada";
        QTest::newRow("blanks around what was sent") << "  Buy milk \n"
                                                     << "  Buy milk \n and eggs"
                                                     << " and eggs";
        QTest::newRow("edited within") << "Buy milk"
                                       << "Buy oat milk"
                                       << "Buy oat milk";
        QTest::newRow("cut short") << "Buy milk"
                                   << "Buy mi"
                                   << "Buy mi";
        QTest::newRow("typed before") << "Buy milk"
                                      << "Now: Buy milk"
                                      << "Now: Buy milk";
        QTest::newRow("cleared") << "Buy milk"
                                 << ""
                                 << "";
    }

    void typingDuringTheSendKeepsOnlyWhatCameAfter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, meanwhile);
        QFETCH(QString, left);
        m_model->setCaptureText(typed);
        m_model->submitCapture();
        m_model->setCaptureText(meanwhile);
        // The call carries the trimmed text although the field held the untrimmed one, so the
        // answer is looked up under the trimmed name.
        m_source->succeed(QStringLiteral("capture ") + typed.trimmed());
        QTRY_COMPARE(m_model->captureState(), CaptureState::saved());
        QCOMPARE(m_model->captureText(), left);
    }

    void refusedCaptureKeepsTheText()
    {
        m_model->setCaptureText(QStringLiteral("Idea"));
        m_model->submitCapture();
        m_source->fail(QStringLiteral("capture Idea"), BWDataError::offline());
        QTRY_COMPARE(m_model->captureState(), CaptureState::failed(captureRefused));
        QCOMPARE(m_model->captureText(), QStringLiteral("Idea"));
        // Setting identical text is not an edit and leaves the failure showing. Only a real
        // change, as with "Idea!" below, returns the state to idle.
        m_model->setCaptureText(QStringLiteral("Idea"));
        QCOMPARE(m_model->captureState(), CaptureState::failed(captureRefused));
        m_model->submitCapture(); // again, unedited
        QCOMPARE(m_source->calls, (QStringList{"capture Idea", "capture Idea"}));
        m_source->fail(QStringLiteral("capture Idea"));
        QTRY_COMPARE(m_model->captureState(), CaptureState::failed(captureRefused));
        m_model->setCaptureText(QStringLiteral("Idea!"));
        QCOMPARE(m_model->captureState(), CaptureState::idle());
    }

    // A day of exactly 60 seconds is still fresh; only an older one is fetched. A negative age is
    // this table's mark for the placeholder, which has never been fetched and is therefore stale
    // at any time.
    void stalenessIsStrict_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("60 s") << 60.0 << false;
        QTest::newRow("60.5 s") << 60.5 << true;
        QTest::newRow("never fetched") << -1.0 << true;
    }

    // The fetch is left unanswered so that the second refreshIfStale meets a running one; it must
    // not add a call.
    void stalenessIsStrict()
    {
        QFETCH(double, age);
        QFETCH(bool, fetches);
        makeModel(age < 0 ? placeholderSnapshot() : sampleDay(morning.addingSeconds(-age)));
        m_clock->setNow(morning);
        m_model->refreshIfStale();
        QCOMPARE(m_source->calls.count(QStringLiteral("fetch")), fetches ? 1 : 0);
        QCOMPARE(m_model->isRefreshing(), fetches);
        // One refresh at a time.
        m_model->refreshIfStale();
        QCOMPARE(m_source->calls.count(QStringLiteral("fetch")), fetches ? 1 : 0);
    }

    // The time is updated even when no fetch can start, so opening the glance corrects what
    // depends on the time of day while disconnected.
    void refreshTicksFirst()
    {
        m_connected = false;
        m_clock->advance(42);
        m_model->refreshIfStale();
        QCOMPARE(m_model->now(), morning.addingSeconds(42));
        QVERIFY(!m_model->isRefreshing());
    }

    // With a plain data source, the model itself does the publishing: the fetched day has to reach
    // the model, the shared snapshot, the file and the observers, the last exactly once. The stale
    // start of 600 seconds is what makes refreshIfStale fetch.
    void aFetchedDayIsPublishedAndShown()
    {
        makeModel(sampleDay(morning.addingSeconds(-600)));
        QObject context;
        QList<BWSnapshot> posted;
        platform::NotificationCenter::defaultCenter().observe(
            BWSnapshotDidChange, &context, [&](const QVariant& object) { posted.append(object.value<BWSnapshot>()); });
        m_model->toggleTask(shownTask(QStringLiteral("t0")));
        answer(QStringLiteral("complete t0 true"));
        m_model->refreshIfStale();
        QVERIFY(m_model->isRefreshing());
        // Differs from the shown day in the fetch time, the name and t0, so the comparisons below
        // cannot pass on the old day.
        BWSnapshot fetched = sampleDay(morning);
        fetched.tasksToday[0].isCompleted = true;
        fetched.userFirstName = QStringLiteral("Grace");
        m_source->succeedFetch(fetched);
        QTRY_VERIFY(!m_model->isRefreshing());
        QCOMPARE(m_model->snapshot(), fetched);
        QVERIFY(m_model->taskOverrides().isEmpty());
        QCOMPARE(currentSnapshot(), fetched);
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(fetched));
        QCOMPARE(posted, QList<BWSnapshot>{fetched});
        QVERIFY(!m_model->refreshFailed());
    }

    // A refresh that brings no new day is a failure: nothing is written or
    // announced, and a signed-in user is not sent to the signed-out card.
    void aFailedRefreshIsReportedAsFailed_data()
    {
        QTest::addColumn<bool>("neverSynced");
        QTest::addColumn<int>("failure"); // 0 offline, 1 server error, 2 the old day handed back
        for (const bool neverSynced : {false, true}) {
            const char* start = neverSynced ? "never synced" : "stale day";
            QTest::addRow("%s, offline", start) << neverSynced << 0;
            QTest::addRow("%s, server error", start) << neverSynced << 1;
            QTest::addRow("%s, old day handed back", start) << neverSynced << 2;
        }
    }

    // In the third case the call itself succeeds, but with the day already shown. The model has to
    // notice that it is no newer and treat it like the two errors.
    void aFailedRefreshIsReportedAsFailed()
    {
        QFETCH(bool, neverSynced);
        QFETCH(int, failure);
        const BWSnapshot shown = neverSynced ? placeholderSnapshot() : sampleDay(morning.addingSeconds(-600));
        // Published before the observer is registered and the file is read, so that posts and
        // fileBefore reflect only what the refresh does.
        publishSnapshot(shown);
        const std::optional<BWSnapshot> fileBefore = readSnapshot(snapshotFileURL());
        makeModel(shown);
        QObject context;
        int posts = 0;
        platform::NotificationCenter::defaultCenter().observe(BWSnapshotDidChange, &context,
                                                              [&](const QVariant&) { ++posts; });

        m_model->refreshIfStale();
        QCOMPARE(m_model->isLoading(), neverSynced);
        QVERIFY(!m_model->showsSignedOut());
        if (failure == 0)
            m_source->failFetch(BWDataError::offline());
        else if (failure == 1)
            m_source->failFetch(BWDataError::server(503));
        else
            m_source->succeedFetch(shown);
        QTRY_VERIFY(!m_model->isRefreshing());
        QVERIFY(m_model->refreshFailed());
        QVERIFY(!m_model->signedOutByServer());
        QVERIFY(!m_model->showsSignedOut());
        // A day never fetched stays "loading", never an empty day.
        QCOMPARE(m_model->isLoading(), neverSynced);
        QCOMPARE(m_model->snapshot(), shown);
        QCOMPARE(posts, 0);
        QCOMPARE(readSnapshot(snapshotFileURL()), fileBefore);

        // The next refresh tries again; a fetched day ends the failure.
        m_model->refreshIfStale();
        // The failure is cleared as soon as the new attempt starts, before its answer is known.
        QVERIFY(!m_model->refreshFailed());
        m_source->succeedFetch(sampleDay(morning));
        QTRY_VERIFY(!m_model->isRefreshing());
        QCOMPARE(m_model->snapshot(), sampleDay(morning));
        QCOMPARE(posts, 1);
    }

    // A placeholder shows the signed-out card until a refresh starts, then loading. Once the
    // service has refused for being signed out, later refreshes keep the card instead of
    // flickering to loading. Only a day that was really fetched lifts it; another placeholder does
    // not.
    void signedOutRefusalShowsTheSignedOutCardUntilADayArrives()
    {
        makeModel(placeholderSnapshot());
        QVERIFY(m_model->showsSignedOut());
        m_model->refreshIfStale();
        QVERIFY(m_model->isLoading());
        QVERIFY(!m_model->showsSignedOut());
        m_source->failFetch(BWDataError::signedOut());
        QTRY_VERIFY(!m_model->isRefreshing());
        QVERIFY(m_model->signedOutByServer());
        QVERIFY(m_model->showsSignedOut());
        QVERIFY(!m_model->refreshFailed());

        m_model->refreshIfStale();
        QVERIFY(!m_model->isLoading()); // signed out wins over loading
        QVERIFY(m_model->showsSignedOut());
        m_source->failFetch(BWDataError::signedOut());
        QTRY_VERIFY(!m_model->isRefreshing());
        m_model->apply(placeholderSnapshot());
        QVERIFY(m_model->showsSignedOut());
        m_model->apply(sampleDay());
        QVERIFY(!m_model->signedOutByServer());
        QVERIFY(!m_model->showsSignedOut());
    }

    // The application's scheduler: real single-shot timers.
    void mainSchedulerRunsOnceAndCancels()
    {
        const std::shared_ptr<GlanceScheduler> scheduler = GlanceScheduler::main();
        int ran = 0;
        int cancelled = 0;
        int dropped = 0;
        std::unique_ptr<GlanceTimer> kept = scheduler->after(1ms, [&] { ++ran; });
        std::unique_ptr<GlanceTimer> stopped = scheduler->after(1ms, [&] { ++cancelled; });
        stopped->cancel();
        // The returned handle is destroyed right here, before the timer can fire, which must
        // cancel it just as cancel() does.
        scheduler->after(1ms, [&] { ++dropped; }).reset();
        // Dropping a handle from inside its own action is allowed.
        std::unique_ptr<GlanceTimer> self;
        int selfRan = 0;
        self = scheduler->after(1ms, [&] {
            ++selfRan;
            self.reset();
        });
        QTRY_COMPARE(ran, 1);
        QTRY_COMPARE(selfRan, 1);
        // Besides checking a longer delay, this wait gives the cancelled and the dropped 1 ms
        // timers ample time to fire, which makes the two zero counts below meaningful.
        std::unique_ptr<GlanceTimer> later = scheduler->after(30ms, [&] { ++ran; });
        QTRY_COMPARE(ran, 2);
        QCOMPARE(cancelled, 0);
        QCOMPARE(dropped, 0);
        later->cancel(); // after it ran: nothing
        QCOMPARE(ran, 2);
    }

    // The first model leaves a task change, a capture and an undo window open, the second a fetch.
    // The first refreshIfStale sends nothing, as its day has age zero. Destroying the models must
    // cancel the window's timer, and the late answers must not publish the fetched day.
    void answersAfterTheModelIsGoneAreDropped()
    {
        m_model->toggleTask(shownTask(QStringLiteral("t0")));
        m_model->setCaptureText(QStringLiteral("Note"));
        m_model->submitCapture();
        m_model->approve(approval(QStringLiteral("a1")));
        m_model->refreshIfStale();
        m_clock->advance(120);
        makeModel(sampleDay(morning.addingSeconds(-600)));
        m_model->refreshIfStale();
        m_model.reset();
        QCOMPARE(m_scheduler->waiting(), 0);
        m_source->fail(QStringLiteral("complete t0 true"));
        m_source->succeed(QStringLiteral("capture Note"));
        m_source->succeedFetch(sampleDay());
        QTRY_COMPARE(m_source->waiting(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(currentSnapshot(), placeholderSnapshot());
    }
};

// The tests need an event loop for signals and timers but no windows, so a core application is
// enough. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestGlanceModel)
#include "tst_glance_model.moc"
