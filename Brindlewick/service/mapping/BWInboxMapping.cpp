/*
 * Counts the inbox items of a window and tells when the walk through the inbox pages can end. Both
 * functions treat an item with an absent or unreadable date as outside the window: it is not
 * counted, and as the last of a page it ends the walk.
 */
#include "Brindlewick/service/mapping/BWInboxMapping.h"

#include "Brindlewick/service/mapping/BWDates.h"

namespace {

// A date that is absent or does not read counts as older than any window.
platform::Instant dateOrDistantPast(const std::optional<QString>& text)
{
    return parseDate(text).value_or(BWDistantPast);
}

} // namespace

BWInboxSummary summarizeInbox(const QList<BWAPI::InboxItem>& items, platform::Instant since)
{
    BWInboxSummary summary;
    summary.since = since;
    for (const BWAPI::InboxItem& item : items) {
        if (dateOrDistantPast(item.receivedAt) < since)
            continue;
        ++summary.newCount;
        // An item without a read flag does not count as unread here, though it is still counted as
        // new.
        if (item.placement == QStringLiteral("focus") && item.isRead == false)
            ++summary.needsYouCount;
    }
    return summary;
}

bool inboxPagesDone(const std::optional<BWLossyArray<BWAPI::InboxItem>>& items, const std::optional<bool>& hasMore,
                    const std::optional<QString>& nextCursor, platform::Instant since)
{
    const bool goOn = hasMore == true && nextCursor && items && !items->elements.isEmpty()
        && dateOrDistantPast(items->elements.last().receivedAt) >= since;
    return !goOn;
}
