#pragma once

#include "Brindlewick/store/BWSnapshot.h"
#include "BrindlewickWidgets/WidgetClock.h"

#include <QList>
#include <QString>
#include <optional>

namespace widgets {

// One line of the morning brief's timeline.
struct BriefItem {
    enum class Kind { task, meeting, approvals };
    QString id;
    Kind kind = Kind::task;
    QString timeLabel;
    QString title;
    std::optional<QString> meta;
    std::optional<platform::Instant> date;
    bool operator==(const BriefItem&) const = default;
};

// The Morning brief widget's content for one snapshot at one instant: at
// most three items, the approvals summary last.
struct Brief {
    QString eyebrow;
    QString greeting;
    QString headline;
    QList<BriefItem> items;
    std::optional<QString> footer;
    bool operator==(const Brief&) const = default;

    Brief() = default;
    Brief(const BWSnapshot& snapshot, platform::Instant now, const WidgetClock& clock);

    static std::optional<QString> taskMeta(const BWTask& task);
    static std::optional<QString> meetingMeta(const BWMeeting& meeting);
    static std::optional<QString> approvalsMeta(const QList<BWApproval>& approvals, qint64 pendingCount);
    static std::optional<QString> overnightFooter(const BWSnapshot& snapshot);
};

} // namespace widgets
