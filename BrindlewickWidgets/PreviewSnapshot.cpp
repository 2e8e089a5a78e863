/*
 * Fills a snapshot with an invented day: three tasks, a meeting, an approval and inbox counts. The
 * due and meeting times are offsets in seconds from t0, while the inbox time is counted from
 * midnight of t0's day in the given zone. The current time is not read, so the caller decides
 * which moment the sample belongs to.
 */
#include "BrindlewickWidgets/PreviewSnapshot.h"

#include <QDateTime>

using platform::Instant;

namespace widgets {

BWSnapshot previewSnapshot(Instant t0, const QTimeZone& zone)
{
    BWSnapshot snapshot;
    snapshot.fetchedAt = t0;
    snapshot.userFirstName = QStringLiteral("Odrin");

    // The three tasks differ on purpose in what the models word differently: one is done, one has
    // an exact due time and one has only a label.
    BWTask drafted;
    drafted.id = QStringLiteral("t1");
    drafted.title = QStringLiteral("Draft pricing page copy");
    drafted.estimateMinutes = 30;
    drafted.isCompleted = true;
    BWTask reply;
    reply.id = QStringLiteral("t2");
    reply.title = QStringLiteral("Reply to Ilsen on Q4 scope");
    reply.projectName = QStringLiteral("Corva Rollout");
    reply.dueAt = t0.addingSeconds(5400);
    reply.sourceLabel = QStringLiteral("EMAIL");
    BWTask read;
    read.id = QStringLiteral("t3");
    read.title = QStringLiteral("Read the churn notes");
    read.dueLabel = QStringLiteral("TONIGHT");
    read.estimateMinutes = 10;
    snapshot.tasksToday = {drafted, reply, read};
    // Set by hand, not counted from the tasks above.
    snapshot.overdueCount = 2;

    BWMeeting meeting;
    meeting.id = QStringLiteral("m1");
    meeting.title = QStringLiteral("Pricing review with Corva");
    // Starts 14 minutes after t0 and ends 44 minutes after it, so it lasts half an hour.
    meeting.startAt = t0.addingSeconds(840);
    meeting.endAt = t0.addingSeconds(2640);
    meeting.provider = QStringLiteral("Zoom");
    meeting.joinURL = QUrl(QStringLiteral("https://zoom.us/j/0"));
    meeting.sayFirst = QStringLiteral("The annual plan moves to $96. You decided this on Sep 28.");
    meeting.sourceCount = 3;
    snapshot.nextMeeting = meeting;

    BWApproval approval;
    approval.id = QStringLiteral("a1");
    approval.title = QStringLiteral("Send Ilsen the Q4 scope follow-up from Thursday's call.");
    approval.kind = QStringLiteral("agent-review");
    approval.actionLabel = QStringLiteral("Approve and send");
    snapshot.approvals = {approval};
    snapshot.approvalsCount = 1;

    // A zone Qt cannot name (a bare TZ rule) is the system's local time.
    const QDate day = zone.isValid() ? t0.toDateTime().toTimeZone(zone).date() : t0.toDateTime().toLocalTime().date();
    // The day and its midnight must use the same zone, or near midnight the result could fall on a
    // neighbouring date.
    const Instant startOfDay = Instant::fromDateTime(zone.isValid() ? QDateTime(day, QTime(0, 0), zone)
                                                                    : QDateTime(day, QTime(0, 0), Qt::LocalTime));
    // 28800 seconds are eight hours, so this is 08:00 unless the clocks change that night. When t0
    // is earlier in the day, it lies after t0.
    snapshot.inbox = BWInboxSummary{12, 3, startOfDay.addingSeconds(28800)};
    snapshot.capturedOvernightCount = 214;
    snapshot.capturedOvernightSource = QStringLiteral("Slack");
    return snapshot;
}

} // namespace widgets
