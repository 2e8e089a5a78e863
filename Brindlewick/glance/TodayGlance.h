#pragma once

#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/store/BWSettingsKeys.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Instant.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

namespace platform {
class UserDefaults;
}

// The user's choice to show the next meeting's countdown in the menu bar.
inline const QString& BWShowMeetingCountdown = BWSettingsKey::showMeetingCountdown;

// The glance's decision rules: what the menu-bar item and the glance popover
// show of the day. Every rule is a function of its arguments only; the time
// zone comes from the calendar and the language from the locale, never from
// the process.
namespace TodayGlance {

// The time to a meeting as the meeting card shows it: one or two parts,
// largest unit first, or none once the meeting has started.
struct Countdown {
    struct Part {
        QString value; // decimal digits, no sign, no grouping
        QString unit; // "hr" or "min"
        bool operator==(const Part&) const = default;
    };

    QList<Part> parts;

    static Countdown started() { return {}; }
    bool isNow() const { return parts.isEmpty(); }
    bool operator==(const Countdown&) const = default;
};

inline const QString hourUnit = QStringLiteral("hr");
inline const QString minuteUnit = QStringLiteral("min");

// The meeting's end, or half an hour after its start when it has none.
platform::Instant effectiveEnd(const BWMeeting& meeting);

// The next meeting first, then the upcoming ones in their order, each id once
// (its first occurrence stays).
QList<BWMeeting> candidateMeetings(const BWSnapshot& snapshot);

// "<n> min" to the earliest meeting that starts within the coming hour
// (n from 1 to 60, rounded up); nothing when none does. A meeting that has
// started never counts.
std::optional<QString> menuBarCountdown(const BWSnapshot& snapshot, platform::Instant now);

// The user's setting; on until the settings window stores a value.
bool meetingCountdownEnabled(const platform::UserDefaults& defaults);

// The earliest meeting that has not ended and starts at most `window` seconds
// from now; ties go to the first listed.
std::optional<BWMeeting> nextMeeting(const BWSnapshot& snapshot, platform::Instant now, double window);

// From the start (included) to the effective end (excluded).
bool isHappeningNow(const BWMeeting& meeting, platform::Instant now);

// Minutes to the start rounded up, at least 1, in hours and minutes from 60.
Countdown countdown(const BWMeeting& meeting, platform::Instant now);

// "In progress", or "Starts in 1 hour 5 minutes".
QString spokenCountdown(const Countdown& countdown);

// "WEDNESDAY · DEC 16": the wide weekday and the locale's month-and-day,
// upper-cased by the locale, full stops removed.
QString dateHeader(platform::Instant date, const BWCalendar& calendar, const QLocale& locale);

// "9:05", "9:05 AM" (withMarker) on a 12-hour clock, "09:05" on a 24-hour one.
QString timeText(platform::Instant date, const BWCalendar& calendar, const QLocale& locale, bool withMarker);

// "NEXT · ZOOM · 9:05" or "NOW · 14:30".
QString meetingMeta(const BWMeeting& meeting, platform::Instant now, const BWCalendar& calendar, const QLocale& locale);

// "1 source", "3 sources"; nothing below 1.
std::optional<QString> sourcesText(std::optional<qint64> count);

// Whether a join link may be handed to the desktop: only http and https links
// with a host and without user information. Join links arrive in invitations
// anyone can send, and any other scheme would go to whatever program claims it.
bool isSafeLink(const std::optional<QUrl>& url);

// "TODAY", or "TODAY · 3 OF 7".
QString progressLabel(qint64 done, qint64 total);

// "25 MIN", "2 HR", "1 HR 30".
QString estimateText(qint64 minutes);

// The one meta text of a task row: its due label, else its source, else its
// estimate, else its due time; nothing when it has none of these.
std::optional<QString> taskMeta(const BWTask& task, const BWCalendar& calendar, const QLocale& locale);

// How many approvals wait besides the one shown, never below 0.
qint64 moreWaitingCount(qint64 approvalsCount, const QList<BWApproval>& approvals, const QSet<QString>& resolved);

} // namespace TodayGlance
