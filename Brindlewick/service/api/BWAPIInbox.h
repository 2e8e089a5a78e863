#pragma once

#include "Brindlewick/service/api/BWDecodeReply.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "Brindlewick/service/api/BWLossyInt.h"

#include <QString>
#include <optional>

namespace BWAPI {

// An item of the inbox.
struct InboxItem {
    QString id;
    // The integration that delivered the item.
    std::optional<QString> integration;
    std::optional<QString> receivedAt;
    std::optional<bool> isRead;
    // The inbox view that holds the item.
    std::optional<QString> placement;
};

// Reply of GET "inbox": one page of items.
struct InboxList {
    // Item counts per inbox view.
    struct ViewCounts {
        std::optional<BWLossyInt> focus;
        std::optional<BWLossyInt> other;
    };

    std::optional<BWLossyArray<InboxItem>> items;
    std::optional<ViewCounts> viewCounts;
    std::optional<bool> hasMore;
    std::optional<QString> nextCursor;
};

extern template InboxList decodeReply<InboxList>(const QByteArray&);

} // namespace BWAPI
