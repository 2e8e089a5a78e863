/*
 * Turns a snapshot and an instant into the finished texts of the morning brief, so the view has
 * nothing left to decide about content. The constructor gathers the open tasks and meetings still
 * ahead, sorts them by time, cuts them to the room available and then adds the approvals summary.
 * The headline depends on the final item count, so it is chosen after that list is complete. The
 * static helpers supply the optional second lines and the footer, and return nullopt when there is
 * nothing to say.
 */
#include "BrindlewickWidgets/Brief.h"

#include <QSet>
#include <algorithm>

using platform::Instant;

namespace widgets {

namespace {

QString timeLabel(const WidgetClock& clock, Instant date)
{
    return clock.timeParts(date).label();
}

// Hours 0 to 11 are morning, so the small hours count as morning too; 12 to 16 are afternoon and
// 17 onwards evening.
QString periodWord(int hour)
{
    if (hour < 12)
        return QStringLiteral("morning");
    if (hour < 17)
        return QStringLiteral("afternoon");
    return QStringLiteral("evening");
}

} // namespace

Brief::Brief(const BWSnapshot& snapshot, Instant now, const WidgetClock& clock)
{
    // The count can exceed the approvals listed, so the larger number is used: a count of 5 with 2
    // listed gives 5. Pending approvals take one of the three places, which leaves two for timed
    // items.
    const qint64 pending = std::max<qint64>(snapshot.approvalsCount, snapshot.approvals.size());
    const qsizetype limit = pending == 0 ? 3 : 2;

    QList<BriefItem> timed;
    for (const BWTask& task : snapshot.tasksToday) {
        // Overdue tasks and tasks without a due time are left out; one due exactly now stays.
        if (task.isCompleted || !task.dueAt || *task.dueAt < now)
            continue;
        timed.append(BriefItem{QStringLiteral("task-") + task.id, BriefItem::Kind::task, timeLabel(clock, *task.dueAt),
                               task.title, taskMeta(task), task.dueAt});
    }
    QList<BWMeeting> meetings;
    if (snapshot.nextMeeting)
        meetings.append(*snapshot.nextMeeting);
    // The next meeting goes in first, so when the upcoming list repeats its id, this copy is the
    // one kept.
    meetings += snapshot.upcomingMeetings;
    QSet<QString> usedIDs;
    for (const BWMeeting& meeting : std::as_const(meetings)) {
        // A meeting drops out once its start has passed, even if it is still running.
        if (meeting.startAt < now || usedIDs.contains(meeting.id))
            continue;
        usedIDs.insert(meeting.id);
        timed.append(BriefItem{QStringLiteral("meeting-") + meeting.id, BriefItem::Kind::meeting,
                               timeLabel(clock, meeting.startAt), meeting.title, meetingMeta(meeting),
                               meeting.startAt});
    }
    // Each timed item has a date, so the dereference holds. The stable sort keeps a task ahead of
    // a meeting at the same instant, because tasks were appended first.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const BriefItem& a, const BriefItem& b) { return *a.date < *b.date; });
    items = timed.mid(0, limit);
    if (pending > 0) {
        items.append(
            BriefItem{QStringLiteral("approvals"), BriefItem::Kind::approvals, QStringLiteral("ANYTIME"),
                      QString::number(pending)
                          + (pending == 1 ? QStringLiteral(" approval waiting") : QStringLiteral(" approvals waiting")),
                      approvalsMeta(snapshot.approvals, pending), std::nullopt});
    }

    const QString period = periodWord(clock.hour(now));
    eyebrow = period.toUpper() + QStringLiteral(" BRIEF");
    // The sync time appears only if the fetch fell on the same day and in the same part of it: a
    // fetch at 11:50 is shown at 11:55 but no longer at 12:10.
    if (!snapshot.isNeverSynced() && periodWord(clock.hour(snapshot.fetchedAt)) == period
        && clock.day(snapshot.fetchedAt) == clock.day(now)) {
        eyebrow += QStringLiteral(" \u00B7 ") + timeLabel(clock, snapshot.fetchedAt);
    }

    if (snapshot.userFirstName && !snapshot.userFirstName->isEmpty())
        greeting = QStringLiteral("Good ") + period + QStringLiteral(", ") + *snapshot.userFirstName + QLatin1Char('.');
    else
        greeting = QStringLiteral("Good ") + period + QLatin1Char('.');

    if (snapshot.isNeverSynced()) {
        headline = QStringLiteral("Open Brindlewick to begin.");
    } else {
        static const char* const headlines[] = {"A clear day.", "One thing matters.", "Two things matter.",
                                                "Three things matter."};
        // Rows are counted, not approvals: five approvals and nothing timed make one item, so "One
        // thing matters."
        headline = QString::fromLatin1(headlines[std::min<qsizetype>(items.size(), 3)]);
    }
    footer = overnightFooter(snapshot);
}

// The first detail present wins: project, then source, then estimate.
std::optional<QString> Brief::taskMeta(const BWTask& task)
{
    if (task.projectName && !task.projectName->isEmpty())
        return *task.projectName;
    if (task.sourceLabel && !task.sourceLabel->isEmpty())
        return QStringLiteral("From ") + task.sourceLabel->toLower();
    if (task.estimateMinutes && *task.estimateMinutes >= 1)
        return QStringLiteral("About %1 min").arg(*task.estimateMinutes);
    return std::nullopt;
}

std::optional<QString> Brief::meetingMeta(const BWMeeting& meeting)
{
    if (meeting.sourceCount && *meeting.sourceCount >= 1) {
        const qint64 n = *meeting.sourceCount;
        return QStringLiteral("Brief ready, with %1 source%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
    }
    if (meeting.provider && !meeting.provider->isEmpty())
        return QStringLiteral("On ") + *meeting.provider;
    if (meeting.endAt) {
        // The cast drops the fraction: 90 seconds give 1 min, while 59 seconds, or an end before
        // the start, give no text.
        const qint64 minutes = qint64(meeting.endAt->secondsSince(meeting.startAt) / 60.0);
        if (minutes >= 1)
            return QStringLiteral("%1 min").arg(minutes);
    }
    return std::nullopt;
}

std::optional<QString> Brief::approvalsMeta(const QList<BWApproval>& approvals, qint64 pendingCount)
{
    if (approvals.isEmpty())
        return std::nullopt;
    QString title = approvals.first().title.trimmed();
    // A closing full stop is removed so that the sentence can run on: "Send the offer." with 3
    // pending becomes "Send the offer and 2 more".
    if (title.endsWith(QLatin1Char('.')))
        title.chop(1);
    if (pendingCount - 1 > 0)
        return title + QStringLiteral(" and %1 more").arg(pendingCount - 1);
    return title;
}

std::optional<QString> Brief::overnightFooter(const BWSnapshot& snapshot)
{
    if (!snapshot.capturedOvernightCount || *snapshot.capturedOvernightCount < 1)
        return std::nullopt;
    const qint64 n = *snapshot.capturedOvernightCount;
    const QString noun = n == 1 ? QStringLiteral("message") : QStringLiteral("messages");
    // Source and noun are filled in by a single arg call, so a place marker such as %3 inside the
    // source's name is not replaced.
    if (snapshot.capturedOvernightSource && !snapshot.capturedOvernightSource->isEmpty())
        return QStringLiteral("%1 %2 %3 captured overnight").arg(n).arg(*snapshot.capturedOvernightSource, noun);
    return QStringLiteral("%1 %2 captured overnight").arg(n).arg(noun);
}

} // namespace widgets
