/*
 * Lists the members of the dashboard and completed-tasks replies and of the records they share or
 * nest. Task serves the lists of both replies, so a change to its table affects both.
 */
#pragma once

// The field tables of the task lists replies: the decoder and the tests'
// digests are driven from them.

#include "Brindlewick/service/api/BWAPITasks.h"
#include "Brindlewick/service/api/BWRecordDecoding.h"

namespace BWAPI::Decoding {

// A task without an id is dropped from its list. An estimatedDurationMinutes of "30" gives 30, and
// "soon" gives no value but keeps the task.
template <>
struct Fields<Task> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(Task, id),
        BWAPI_FIELD(Task, title),
        BWAPI_FIELD(Task, dueDate),
        BWAPI_FIELD(Task, dueTime),
        BWAPI_FIELD(Task, priority),
        BWAPI_FIELD(Task, status),
        BWAPI_FIELD(Task, completedAt),
        BWAPI_FIELD(Task, projectId),
        BWAPI_FIELD(Task, estimatedDurationMinutes),
        BWAPI_FIELD(Task, source),
        BWAPI_FIELD(Task, sourceCapturePlatform),
        BWAPI_FIELD(Task, timeframe),
    };
};

// Serves both counts and totals of the dashboard. An unusable count loses its own value and leaves
// the others intact.
template <>
struct Fields<Counts> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(Counts, overdue), BWAPI_FIELD(Counts, today), BWAPI_FIELD(Counts, thisWeek),
        BWAPI_FIELD(Counts, later),   BWAPI_FIELD(Counts, total),
    };
};

template <>
struct Fields<ProjectFacet> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(ProjectFacet, id),
        BWAPI_FIELD(ProjectFacet, name),
    };
};

template <>
struct Fields<DashboardPage::Facets> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(DashboardPage::Facets, projects)};
};

// The task lists are tolerant, but a counts, totals or facets value that is not an object fails
// the whole page.
template <>
struct Fields<DashboardPage> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(DashboardPage, overdue), BWAPI_FIELD(DashboardPage, today),  BWAPI_FIELD(DashboardPage, counts),
        BWAPI_FIELD(DashboardPage, totals),  BWAPI_FIELD(DashboardPage, facets),
    };
};

template <>
struct Fields<CompletedTasks> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(CompletedTasks, tasks),
        BWAPI_FIELD(CompletedTasks, total),
    };
};

} // namespace BWAPI::Decoding
