#pragma once

#include "Brindlewick/service/api/BWAPIInbox.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Instant.h"

#include <QList>
#include <QString>
#include <optional>

// Counts of the inbox items received since `since`.
BWInboxSummary summarizeInbox(const QList<BWAPI::InboxItem>& items, platform::Instant since);

// Whether the walk through the inbox pages stops after this page: it goes
// on only when the page announces more, gives a cursor, and its last item is
// still inside the window.
bool inboxPagesDone(const std::optional<BWLossyArray<BWAPI::InboxItem>>& items, const std::optional<bool>& hasMore,
                    const std::optional<QString>& nextCursor, platform::Instant since);
