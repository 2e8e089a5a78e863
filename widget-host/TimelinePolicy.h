#pragma once

#include "platform/WidgetPlugin.h"

#include <QDateTime>
#include <optional>

namespace host {

// Which entry of a timeline is in force at `now`: the last whose date has
// passed, else the first. -1 for an empty timeline.
qsizetype entryInForce(const platform::WidgetTimeline& timeline, const QDateTime& now);

// When the entry in force next changes: the date of the first entry after
// `now`; nothing when no later entry exists.
std::optional<QDateTime> nextEntryDate(const platform::WidgetTimeline& timeline, const QDateTime& now);

} // namespace host
