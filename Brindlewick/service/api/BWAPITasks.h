#pragma once

#include "Brindlewick/service/api/BWDecodeReply.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "Brindlewick/service/api/BWLossyInt.h"

#include <QString>
#include <optional>

namespace BWAPI {

// An element of the task lists.
struct Task {
    QString id;
    std::optional<QString> title;
    std::optional<QString> dueDate;
    std::optional<QString> dueTime;
    std::optional<QString> priority;
    std::optional<QString> status;
    std::optional<QString> completedAt;
    // The id of a ProjectFacet.
    std::optional<QString> projectId;
    std::optional<BWLossyInt> estimatedDurationMinutes;
    std::optional<QString> source;
    std::optional<QString> sourceCapturePlatform;
    std::optional<QString> timeframe;
};

// Task counts per bucket.
struct Counts {
    std::optional<BWLossyInt> overdue;
    std::optional<BWLossyInt> today;
    std::optional<BWLossyInt> thisWeek;
    std::optional<BWLossyInt> later;
    std::optional<BWLossyInt> total;
};

// A project that listed tasks refer to.
struct ProjectFacet {
    QString id;
    std::optional<QString> name;
};

// Reply of GET "tasks/dashboard".
struct DashboardPage {
    struct Facets {
        std::optional<BWLossyArray<ProjectFacet>> projects;
    };

    std::optional<BWLossyArray<Task>> overdue;
    std::optional<BWLossyArray<Task>> today;
    std::optional<Counts> counts;
    std::optional<Counts> totals;
    std::optional<Facets> facets;
};

// Reply of GET "tasks/completed".
struct CompletedTasks {
    std::optional<BWLossyArray<Task>> tasks;
    std::optional<BWLossyInt> total;
};

extern template DashboardPage decodeReply<DashboardPage>(const QByteArray&);
extern template CompletedTasks decodeReply<CompletedTasks>(const QByteArray&);

} // namespace BWAPI
