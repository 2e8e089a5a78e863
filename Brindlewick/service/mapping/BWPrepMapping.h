#pragma once

#include "Brindlewick/service/api/BWAPICalendar.h"

#include <QString>
#include <optional>

// The line to say first in a meeting, from its preparation, and how many
// sources the preparation drew on.
struct BWPrepLine {
    std::optional<QString> line;
    qint64 sourceCount = 0;

    bool operator==(const BWPrepLine&) const = default;
};
BWPrepLine prepSayFirst(const std::optional<BWAPI::MeetingPrepResponse::Prep>& prep);
