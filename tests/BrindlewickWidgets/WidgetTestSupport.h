/*
 * Builds the days, tasks, meetings and clock that widget tests start from. They hang on one
 * constant instant and on UTC, so that results do not depend on when or where a test runs.
 */
#pragma once

#include "Brindlewick/store/BWSnapshot.h"
#include "BrindlewickWidgets/WidgetClock.h"

#include <QLocale>
#include <QTimeZone>

// 2026-12-16 09:00 UTC, a Wednesday.
inline constexpr platform::Instant testNow = platform::Instant::fromSecondsSince1970(1797411600);

// Negative seconds give earlier moments: at(-60) is 08:59 UTC.
inline platform::Instant at(double secondsFromNow)
{
    return testNow.addingSeconds(secondsFromNow);
}

// A synced day (fetched at testNow) with nothing in it.
inline BWSnapshot syncedDay()
{
    BWSnapshot snapshot;
    snapshot.fetchedAt = testNow;
    return snapshot;
}

// The title follows from the id, so "t1" is titled "Task t1"; by default the task is open and has
// no due time.
inline BWTask task(const QString& id, std::optional<platform::Instant> dueAt = std::nullopt, bool done = false)
{
    BWTask task;
    task.id = id;
    task.title = QStringLiteral("Task ") + id;
    task.dueAt = dueAt;
    task.isCompleted = done;
    return task;
}

inline BWMeeting meeting(const QString& id, platform::Instant start,
                         std::optional<platform::Instant> end = std::nullopt)
{
    BWMeeting meeting;
    meeting.id = id;
    meeting.title = QStringLiteral("Meeting ") + id;
    meeting.startAt = start;
    meeting.endAt = end;
    return meeting;
}

inline widgets::WidgetClock utcClock(const char* locale = "en_US")
{
    return widgets::WidgetClock(QTimeZone::utc(), QLocale(QString::fromLatin1(locale)));
}
