/*
 * Turns a snapshot into the words and rows the widgets show, without drawing and without keeping
 * state between calls. UpNextModel::make lets pickState choose a task or an empty state and then
 * words its time, TodayModel::make counts and lists the day, and inboxLines phrases the inbox
 * counts. All three check isNeverSynced, so missing data does not read as a free day.
 * toggledSnapshot flips one task in its own copy.
 */
#include "BrindlewickWidgets/ContentModels.h"

#include "platform/LocaleText.h"

#include <algorithm>

using platform::Instant;

namespace widgets {

UpNextModel::State UpNextModel::pickState(const BWSnapshot& snapshot, Instant now)
{
    if (snapshot.isNeverSynced())
        return State{State::Kind::notSynced, {}, false};
    QList<BWTask> open;
    for (const BWTask& task : snapshot.tasksToday) {
        if (!task.isCompleted)
            open.append(task);
    }
    QList<BWTask> dated;
    for (const BWTask& task : open) {
        if (task.dueAt)
            dated.append(task);
    }
    // dated holds only tasks with a dueAt, so the comparison may dereference it. The stable sort
    // keeps the snapshot's order for tasks due at the same instant.
    std::stable_sort(dated.begin(), dated.end(), [](const BWTask& a, const BWTask& b) { return *a.dueAt < *b.dueAt; });
    // The grace is 1800 seconds. At 10:00 a task due at 9:40 is still picked ahead of one due at
    // 10:15, one due at exactly 9:30 also counts, and one due at 9:20 is passed over.
    const Instant earliest = now.addingSeconds(-upNextGraceSeconds);
    for (const BWTask& task : dated) {
        if (*task.dueAt >= earliest)
            return State::ofTask(task, false);
    }
    // Here all dated tasks are past the grace. The one overdue longest is shown, ahead of open
    // tasks without a time.
    if (!dated.isEmpty())
        return State::ofTask(dated.first(), false);
    if (!open.isEmpty())
        return State::ofTask(open.first(), false);
    // No open task is left, so a list that is not empty holds only completed ones.
    if (!snapshot.tasksToday.isEmpty())
        return State::ofTask(snapshot.tasksToday.last(), true);
    return State{State::Kind::free, {}, false};
}

UpNextModel UpNextModel::make(const BWSnapshot& snapshot, Instant now, const WidgetClock& clock)
{
    UpNextModel model;
    model.state = pickState(snapshot, now);
    switch (model.state.kind) {
    case State::Kind::notSynced:
        model.time = QStringLiteral("Hello");
        break;
    case State::Kind::free:
        model.time = QStringLiteral("Free");
        break;
    case State::Kind::task:
        // An exact time wins over a label, and the label over the plain word. Only an exact time
        // sets period.
        if (model.state.task.dueAt) {
            const TimeParts parts = clock.timeParts(*model.state.task.dueAt);
            model.time = parts.time;
            model.period = parts.period;
        } else if (model.state.task.dueLabel) {
            model.time = capitalizedWords(*model.state.task.dueLabel);
        } else {
            model.time = QStringLiteral("Today");
        }
        break;
    }
    return model;
}

TodayModel::Row TodayModel::Row::make(const BWTask& task, const WidgetClock& clock)
{
    return Row{task.id, task.title, taskMetaLine(task, clock), task.isCompleted};
}

TodayModel TodayModel::make(const BWSnapshot& snapshot, const WidgetClock& clock)
{
    TodayModel model;
    const qint64 count = snapshot.tasksToday.size();
    const qint64 done = snapshot.completedTaskCount();
    // The test on count avoids dividing by zero, and in allDone it keeps an empty day from reading
    // as "All clear.". With 1 of 4 done the fraction is 0.25.
    model.fraction = count > 0 ? double(done) / double(count) : 0;
    model.allDone = count > 0 && done == count;
    model.title = model.allDone ? QStringLiteral("All clear.") : QStringLiteral("Today");
    if (snapshot.isNeverSynced()) {
        model.emptyMessage = QStringLiteral("Open Brindlewick to see your day.");
    } else if (count > 0) {
        model.doneLabel = QString::number(done) + QStringLiteral(" OF ") + QString::number(count)
            + QStringLiteral(" DONE");
    } else {
        model.doneLabel = QStringLiteral("NOTHING DUE");
        model.emptyMessage = QStringLiteral("Nothing planned. A clear day.");
    }
    // The rows stop at maximumRows, but the label counts the whole day: eight tasks give five rows
    // under "OF 8". The type is spelled out because the two arguments of min differ in type.
    for (qsizetype i = 0; i < std::min<qsizetype>(count, maximumRows); ++i)
        model.rows.append(Row::make(snapshot.tasksToday.at(i), clock));
    return model;
}

InboxLines inboxLines(const BWSnapshot& snapshot, const WidgetClock& clock)
{
    InboxLines lines;
    lines.eyebrow = snapshot.inbox ? QStringLiteral("INBOX \u00B7 ") + clock.compactTime(snapshot.inbox->since)
                                   : QStringLiteral("INBOX");
    // A synced snapshot without an inbox counts as zero on both, and so reads "All caught up.".
    const qint64 newCount = snapshot.inbox ? snapshot.inbox->newCount : 0;
    const qint64 needs = snapshot.inbox ? snapshot.inbox->needsYouCount : 0;
    if (snapshot.isNeverSynced()) {
        lines.main = QStringLiteral("Open the app");
        lines.detail = QStringLiteral("to sync.");
    } else if (newCount == 0 && needs == 0) {
        lines.main = QStringLiteral("All caught up.");
    } else {
        // Counts too long for the line are shortened ("1.2K new."), never cut.
        const auto count = [&clock](qint64 value) { return platform::LocaleText::abbreviatedCount(value, clock.locale()); };
        lines.main = count(newCount) + QStringLiteral(" new.");
        // The plus signs bind tighter than the conditional, so the next two lines belong to the
        // second branch only. A count of 1 reads "needs you." and a count of 3 reads "need you.".
        lines.detail = needs == 0 ? QStringLiteral("None need you.")
                                  : count(needs) + QStringLiteral(" need")
                + (needs == 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" you.");
    }
    return lines;
}

std::optional<std::pair<BWSnapshot, bool>> toggledSnapshot(BWSnapshot snapshot, const QString& taskID)
{
    for (BWTask& task : snapshot.tasksToday) {
        if (task.id == taskID) {
            task.isCompleted = !task.isCompleted;
            // Read before the move, because task refers into the snapshot that the next line moves
            // from.
            const bool newValue = task.isCompleted;
            return std::pair<BWSnapshot, bool>(std::move(snapshot), newValue);
        }
    }
    return std::nullopt;
}

} // namespace widgets
