/*
 * Produces widget entries from the stored snapshot: a sample for previews, one entry for the
 * present, or a timeline of dated entries. timeline() reads the clock, the snapshot and the
 * ability to act once, and timelineDates() picks the moments at which the display may change. Each
 * entry carries the same snapshot with a different date, so the widget moves on without another
 * read until the reload.
 */
#include "BrindlewickWidgets/BWSnapshotProvider.h"

#include "BrindlewickWidgets/ContentModels.h"
#include "BrindlewickWidgets/PreviewSnapshot.h"
#include "BrindlewickWidgets/WidgetActions.h"

#include <algorithm>

using platform::Instant;

namespace widgets {

// Gathers every start, end and due time, then filters, sorts and trims. With now at 9:00 and a
// meeting from 9:30 to 10:00, the result is 9:00, 9:30, 10:00, given a horizon and entry limit
// that allow them.
QList<Instant> timelineDates(const BWSnapshot& snapshot, Instant now)
{
    QList<Instant> candidates;
    QList<BWMeeting> meetings;
    if (snapshot.nextMeeting)
        meetings.append(*snapshot.nextMeeting);
    meetings += snapshot.upcomingMeetings;
    for (const BWMeeting& meeting : std::as_const(meetings)) {
        candidates.append(meeting.startAt);
        if (meeting.endAt)
            candidates.append(*meeting.endAt);
    }
    for (const BWTask& task : snapshot.tasksToday) {
        if (!task.isCompleted && task.dueAt) {
            candidates.append(*task.dueAt);
            // A task gets a second date when its grace period ends. One that is already overdue
            // can still add this date while the grace lasts.
            candidates.append(task.dueAt->addingSeconds(upNextGraceSeconds));
        }
    }
    const Instant limit = now.addingSeconds(BWSnapshotProvider::horizon);
    // Keeps what lies after now and up to the limit, the limit included. Now itself is dropped
    // here because it is put in front later, which avoids a duplicate.
    candidates.removeIf([&](Instant instant) { return instant <= now || instant > limit; });
    std::sort(candidates.begin(), candidates.end());
    // std::unique removes only neighbouring equals, so the sort must come first. Duplicates arise
    // when a meeting ends as the next one starts.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    candidates.prepend(now);
    // The list is in ascending order, so the cut drops the latest dates and keeps now, which
    // counts towards the limit.
    if (candidates.size() > BWSnapshotProvider::maximumEntries)
        candidates.resize(BWSnapshotProvider::maximumEntries);
    return candidates;
}

BWSnapshotProvider::Sources BWSnapshotProvider::defaultSources()
{
    Sources sources;
    sources.readSnapshot = [] { return readSnapshotFile(); };
    // Only whether a client could be made: building one per timeline would
    // cost a network manager each time for nothing.
    sources.canMakeDataSource = [] { return widgets::canMakeDataSource(); };
    return sources;
}

BWSnapshotProvider::BWSnapshotProvider(Sources sources)
    : m_sources(std::move(sources))
{
}

BWWidgetEntry BWSnapshotProvider::previewEntry() const
{
    const Instant now = m_sources.clock->now();
    // Sample data is built around the current time and zone, with actions shown as available
    // without asking the sources.
    return BWWidgetEntry(now, previewSnapshot(now, m_sources.clock->timeZone()), true);
}

platform::WidgetEntryPtr BWSnapshotProvider::placeholder() const
{
    return std::make_shared<BWWidgetEntry>(previewEntry());
}

platform::WidgetEntryPtr BWSnapshotProvider::snapshot(bool isPreview) const
{
    if (isPreview)
        return placeholder();
    const Instant now = m_sources.clock->now();
    // With no readable snapshot the placeholder stands in, so the caller gets an entry either way.
    BWSnapshot day = m_sources.readSnapshot().value_or(placeholderSnapshot());
    return std::make_shared<BWWidgetEntry>(now, std::move(day), m_sources.canMakeDataSource());
}

platform::WidgetTimeline BWSnapshotProvider::timeline() const
{
    const Instant now = m_sources.clock->now();
    const BWSnapshot day = m_sources.readSnapshot().value_or(placeholderSnapshot());
    const bool canMutate = m_sources.canMakeDataSource();
    platform::WidgetTimeline timeline;
    // timelineDates() puts now first, so there is an entry to show at once even for an empty day.
    for (const Instant date : timelineDates(day, now))
        timeline.entries.append(std::make_shared<BWWidgetEntry>(date, day, canMutate));
    // Counted from the same now as the entries, not from the last entry's date.
    timeline.reloadAfter = now.addingSeconds(reloadInterval).toDateTime();
    return timeline;
}

} // namespace widgets
