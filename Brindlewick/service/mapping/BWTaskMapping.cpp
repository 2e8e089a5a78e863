/*
 * Turns the service's task replies into snapshot rows and reads the number of overdue tasks.
 * mapTasks gathers project names from the page first, then passes each task through makeTask,
 * which relies on taskDueAt for the due instant and sourceBadge for the badge. Today's rows are
 * sorted before completed ones are appended, so the completed ones stay at the end in reply order.
 * No call leaves state behind for the next, apart from constant lookup tables.
 */
#include "Brindlewick/service/mapping/BWTaskMapping.h"
#include "Brindlewick/store/ISO8601.h"

#include "Brindlewick/service/mapping/BWDates.h"
#include "Brindlewick/service/mapping/BWMappingText.h"

#include <QSet>
#include <algorithm>

std::optional<QString> sourceBadge(const std::optional<QString>& source)
{
    if (!source || source->isEmpty())
        return std::nullopt;
    const QString value = source->toLower();

    static const QSet<QString> ownSources = {
        QStringLiteral("web"),        QStringLiteral("manual"),         QStringLiteral("electron"),
        QStringLiteral("api"),        QStringLiteral("chat"),           QStringLiteral("agent"),
        QStringLiteral("mobile_ios"), QStringLiteral("mobile_android"), QStringLiteral("voice"),
        QStringLiteral("text"),
    };
    static const QHash<QString, QString> badges = {
        {QStringLiteral("gmail"), QStringLiteral("EMAIL")},
        {QStringLiteral("email"), QStringLiteral("EMAIL")},
        {QStringLiteral("outlook"), QStringLiteral("EMAIL")},
        {QStringLiteral("google_calendar"), QStringLiteral("CALENDAR")},
        {QStringLiteral("calendar"), QStringLiteral("CALENDAR")},
        {QStringLiteral("google_chat"), QStringLiteral("CHAT")},
        {QStringLiteral("ms_teams"), QStringLiteral("TEAMS")},
        {QStringLiteral("teams"), QStringLiteral("TEAMS")},
    };

    // Own sources are tested first, since the fallback below would otherwise give them a badge:
    // "web" would become "WEB".
    if (ownSources.contains(value))
        return std::nullopt;
    if (const auto badge = badges.constFind(value); badge != badges.constEnd())
        return *badge;
    // A source in neither table is shown under its own name: "zoom_phone" becomes "ZOOM PHONE".
    QString label = value;
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    return label.toUpper();
}

std::optional<platform::Instant> taskDueAt(const std::optional<QString>& dueDate, const std::optional<QString>& dueTime,
                                           const BWCalendar& calendar)
{
    const std::optional<BWDayParts> day = parseDayParts(dueDate);
    if (!day || !dueTime || dueTime->isEmpty())
        return std::nullopt;

    QList<int> numbers;
    for (const QStringView piece : QStringView(*dueTime).split(u':', Qt::SkipEmptyParts)) {
        if (const std::optional<int> number = BWMappingText::readDecimal(piece))
            numbers.append(*number);
    }
    // Hours and minutes are both required; seconds default to 0. "14:05" gives 14 and 5 and is
    // accepted, while "14" leaves a single number and no instant.
    if (numbers.size() < 2)
        return std::nullopt;
    const std::optional<platform::Instant> dueAt = calendar.instant(
        BWWallClock{day->year, day->month, day->day, numbers[0], numbers[1], numbers.size() >= 3 ? numbers[2] : 0});
    // The snapshot file holds only years 0000 to 9999 in UTC.
    if (!dueAt || !ISO8601::isFormattable(*dueAt))
        return std::nullopt;
    return dueAt;
}

BWTask makeTask(const BWAPI::Task& task, const QHash<QString, QString>& projectNames, const BWCalendar& calendar)
{
    BWTask row;
    row.id = task.id;
    // A title of white space alone is treated like a missing one and gets the placeholder text.
    const QString title = task.title ? BWMappingText::trimWhitespace(*task.title) : QString();
    row.title = title.isEmpty() ? QStringLiteral("Untitled task") : title;
    if (task.projectId) {
        if (const auto name = projectNames.constFind(*task.projectId); name != projectNames.constEnd())
            row.projectName = *name;
    }
    row.dueAt = taskDueAt(task.dueDate, task.dueTime, calendar);
    // Zero and negative estimates are ignored, leaving estimateMinutes at its default.
    if (task.estimatedDurationMinutes && task.estimatedDurationMinutes->value
        && *task.estimatedDurationMinutes->value > 0)
        row.estimateMinutes = *task.estimatedDurationMinutes->value;
    // The capture platform counts only when source is absent. A source that is present but has no
    // badge, such as "manual", leaves the label empty and does not fall back.
    row.sourceLabel = task.source ? sourceBadge(task.source) : sourceBadge(task.sourceCapturePlatform);
    row.isCompleted = task.status == QStringLiteral("completed");
    return row;
}

QList<BWTask> mapTasks(const BWAPI::DashboardPage& page, const std::optional<BWAPI::CompletedTasks>& completed,
                       const QString& dayKey, platform::Instant now, const BWCalendar& calendar)
{
    // If two facets share an id, the later name replaces the earlier one. A facet without a name
    // adds no entry, so its tasks keep the default projectName.
    QHash<QString, QString> projectNames;
    if (page.facets && page.facets->projects) {
        for (const BWAPI::ProjectFacet& facet : page.facets->projects->elements) {
            if (facet.name)
                projectNames.insert(facet.id, *facet.name);
        }
    }

    QList<BWTask> tasks;
    if (page.today) {
        for (const BWAPI::Task& task : page.today->elements)
            tasks.append(makeTask(task, projectNames, calendar));
    }
    // Timed tasks by due time, then the others; a stable sort keeps the
    // reply order among equal times and among the untimed tasks.
    std::stable_sort(tasks.begin(), tasks.end(), [](const BWTask& a, const BWTask& b) {
        if (a.dueAt && b.dueAt)
            return *a.dueAt < *b.dueAt;
        // Two untimed tasks yield false in both directions and so count as equal, as the strict
        // weak ordering required by the sort demands.
        return a.dueAt.has_value() && !b.dueAt.has_value();
    });

    if (!completed || !completed->tasks)
        return tasks;

    // Holds the ids of the rows from the dashboard, so a task that appears in both replies keeps
    // its dashboard row.
    QSet<QString> listed;
    for (const BWTask& task : tasks)
        listed.insert(task.id);
    const platform::Instant startOfToday = calendar.startOfDay(now);

    for (const BWAPI::Task& task : completed->tasks->elements) {
        // Only the first ten characters are compared, so a due date followed by a time still
        // matches; dayKey must have the same form, as in "2025-03-04".
        if (!task.dueDate || task.dueDate->left(10) != dayKey || listed.contains(task.id))
            continue;
        const std::optional<platform::Instant> completedAt = parseDate(task.completedAt, calendar);
        // A task without a readable completion time is left out; one completed exactly at the
        // start of today is kept.
        if (!completedAt || *completedAt < startOfToday)
            continue;
        tasks.append(makeTask(task, projectNames, calendar));
    }
    return tasks;
}

qint64 overdueCount(const BWAPI::DashboardPage& page)
{
    // A reported 0 is a valid answer and is returned at once; only a missing value moves on to the
    // next source.
    if (page.counts && page.counts->overdue && page.counts->overdue->value)
        return *page.counts->overdue->value;
    if (page.totals && page.totals->overdue && page.totals->overdue->value)
        return *page.totals->overdue->value;
    if (page.overdue)
        return page.overdue->elements.size();
    return 0;
}
