#pragma once

#include "Brindlewick/store/BWSnapshot.h"
#include "BrindlewickWidgets/WidgetClock.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// What the Up next, Today and Inbox widgets show, as pure functions of a
// snapshot, the entry's instant (never the wall clock) and a clock.
namespace widgets {

struct UpNextModel {
    struct State {
        enum class Kind { task, free, notSynced };
        Kind kind = Kind::free;
        BWTask task; // for Kind::task
        bool done = false; // every task of the day is done and this is the last
        bool operator==(const State&) const = default;
        static State ofTask(BWTask task, bool done) { return State{Kind::task, std::move(task), done}; }
    };

    State state;
    QString time;
    std::optional<QString> period;
    bool operator==(const UpNextModel&) const = default;

    static State pickState(const BWSnapshot& snapshot, platform::Instant now);
    static UpNextModel make(const BWSnapshot& snapshot, platform::Instant now, const WidgetClock& clock);
};

struct TodayModel {
    struct Row {
        QString id;
        QString title;
        QString meta;
        bool isCompleted = false;
        bool operator==(const Row&) const = default;
        static Row make(const BWTask& task, const WidgetClock& clock);
    };

    QString title;
    QString doneLabel;
    double fraction = 0;
    bool allDone = false;
    QList<Row> rows;
    std::optional<QString> emptyMessage;
    bool operator==(const TodayModel&) const = default;

    static constexpr int maximumRows = 5;
    static TodayModel make(const BWSnapshot& snapshot, const WidgetClock& clock);
};

struct InboxLines {
    QString eyebrow;
    QString main;
    std::optional<QString> detail;
    bool operator==(const InboxLines&) const = default;
};
InboxLines inboxLines(const BWSnapshot& snapshot, const WidgetClock& clock);

// The snapshot with the first task of that id flipped, and its new value;
// nothing when no task has the id.
std::optional<std::pair<BWSnapshot, bool>> toggledSnapshot(BWSnapshot snapshot, const QString& taskID);

// The Up next window: a task due this long ago is still the next thing.
constexpr double upNextGraceSeconds = 1800;

} // namespace widgets
