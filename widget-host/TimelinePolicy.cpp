/*
 * Both functions walk the entries in list order and rely on ascending dates. With entries at 9:00,
 * 10:00 and 11:00, at 10:30 index 1 is in force and 11:00 comes next.
 */
#include "widget-host/TimelinePolicy.h"

namespace host {

qsizetype entryInForce(const platform::WidgetTimeline& timeline, const QDateTime& now)
{
    if (timeline.entries.isEmpty())
        return -1;
    qsizetype inForce = 0;
    for (qsizetype i = 0; i < timeline.entries.size(); ++i) {
        if (timeline.entries.at(i)->date() <= now)
            inForce = i;
    }
    return inForce;
}

std::optional<QDateTime> nextEntryDate(const platform::WidgetTimeline& timeline, const QDateTime& now)
{
    for (const platform::WidgetEntryPtr& entry : timeline.entries) {
        if (entry->date() > now)
            return entry->date();
    }
    return std::nullopt;
}

} // namespace host
