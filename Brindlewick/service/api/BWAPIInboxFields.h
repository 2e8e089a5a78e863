#pragma once

// The field tables of the inbox list replies: the decoder and the tests'
// digests are driven from them.

#include "Brindlewick/service/api/BWAPIInbox.h"
#include "Brindlewick/service/api/BWRecordDecoding.h"

namespace BWAPI::Decoding {

template <>
struct Fields<InboxItem> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(InboxItem, id),     BWAPI_FIELD(InboxItem, integration), BWAPI_FIELD(InboxItem, receivedAt),
        BWAPI_FIELD(InboxItem, isRead), BWAPI_FIELD(InboxItem, placement),
    };
};

template <>
struct Fields<InboxList::ViewCounts> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(InboxList::ViewCounts, focus),
        BWAPI_FIELD(InboxList::ViewCounts, other),
    };
};

template <>
struct Fields<InboxList> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(InboxList, items),
        BWAPI_FIELD(InboxList, viewCounts),
        BWAPI_FIELD(InboxList, hasMore),
        BWAPI_FIELD(InboxList, nextCursor),
    };
};

} // namespace BWAPI::Decoding
