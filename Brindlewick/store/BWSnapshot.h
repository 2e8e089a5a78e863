#pragma once

#include "platform/Instant.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <optional>

// A task of the day.
struct BWTask {
    QString id;
    QString title;
    std::optional<QString> projectName;
    std::optional<platform::Instant> dueAt;
    std::optional<QString> dueLabel;
    std::optional<qint64> estimateMinutes;
    std::optional<QString> sourceLabel;
    bool isCompleted = false;

    bool operator==(const BWTask&) const = default;
};

// A calendar meeting.
struct BWMeeting {
    QString id;
    QString title;
    platform::Instant startAt;
    std::optional<platform::Instant> endAt;
    std::optional<QString> provider;
    std::optional<QUrl> joinURL;
    std::optional<QString> sayFirst;
    std::optional<qint64> sourceCount;

    bool operator==(const BWMeeting& other) const;
};

// An action the service's assistant proposes, waiting for the user's decision.
struct BWApproval {
    QString id;
    QString title;
    std::optional<QString> detail;
    QString kind;
    std::optional<QString> actionLabel;

    bool operator==(const BWApproval&) const = default;
};

// Counts of the user's inbox since a given time.
struct BWInboxSummary {
    qint64 newCount = 0;
    qint64 needsYouCount = 0;
    platform::Instant since;

    bool operator==(const BWInboxSummary&) const = default;
};

// The user's day as the native views show it.
struct BWSnapshot {
    platform::Instant fetchedAt;
    std::optional<QString> userFirstName;
    QList<BWTask> tasksToday;
    qint64 overdueCount = 0;
    std::optional<BWMeeting> nextMeeting;
    QList<BWMeeting> upcomingMeetings;
    QList<BWApproval> approvals;
    qint64 approvalsCount = 0;
    std::optional<BWInboxSummary> inbox;
    std::optional<qint64> capturedOvernightCount;
    std::optional<QString> capturedOvernightSource;

    bool operator==(const BWSnapshot&) const = default;

    qint64 completedTaskCount() const;
    // Never filled from the service: fetchedAt is exactly the distant past.
    bool isNeverSynced() const;
};

// One fixed whole-second instant far before any real date: 0001-01-01T00:00:00Z.
constexpr platform::Instant BWDistantPast = platform::Instant::fromSecondsSince1970(-62135596800.0);

// The empty snapshot of a day never synced.
const BWSnapshot& placeholderSnapshot();

size_t qHash(const BWTask& task, size_t seed = 0);
size_t qHash(const BWMeeting& meeting, size_t seed = 0);
size_t qHash(const BWApproval& approval, size_t seed = 0);
size_t qHash(const BWInboxSummary& inbox, size_t seed = 0);
size_t qHash(const BWSnapshot& snapshot, size_t seed = 0);

Q_DECLARE_METATYPE(BWSnapshot)
