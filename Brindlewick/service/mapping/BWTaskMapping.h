#pragma once

#include "Brindlewick/service/api/BWAPITasks.h"
#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Instant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The short upper-case badge naming where a task came from; nothing for the
// product's own sources.
std::optional<QString> sourceBadge(const std::optional<QString>& source);

// When a task is due: its due date at its due time ("H:MM" or "H:MM:SS") in
// the calendar. Nothing without a due time: a task due some day but at no
// particular time has no instant.
std::optional<platform::Instant> taskDueAt(const std::optional<QString>& dueDate, const std::optional<QString>& dueTime,
                                           const BWCalendar& calendar);

// One task row, with project names by project id.
BWTask makeTask(const BWAPI::Task& task, const QHash<QString, QString>& projectNames, const BWCalendar& calendar);

// The tasks of today: the dashboard's tasks due today, timed ones first by
// due time and then the others in reply order, followed by the tasks that
// were due today and completed since the start of today and are not already
// listed.
QList<BWTask> mapTasks(const BWAPI::DashboardPage& page, const std::optional<BWAPI::CompletedTasks>& completed,
                       const QString& dayKey, platform::Instant now, const BWCalendar& calendar);

// The number of overdue tasks: the page's counts, else its totals, else the
// length of its overdue list, else 0.
qint64 overdueCount(const BWAPI::DashboardPage& page);
