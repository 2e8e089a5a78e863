#pragma once

// The field tables of the capture list replies: the decoder and the tests'
// digests are driven from them.

#include "Brindlewick/service/api/BWAPICaptures.h"
#include "Brindlewick/service/api/BWRecordDecoding.h"

namespace BWAPI::Decoding {

template <>
struct Fields<Capture> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(Capture, id),
        BWAPI_FIELD(Capture, type),
        BWAPI_FIELD(Capture, createdAt),
        BWAPI_FIELD(Capture, sourcePlatform),
    };
};

template <>
struct Fields<CaptureList::Pagination> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(CaptureList::Pagination, total),
        BWAPI_FIELD(CaptureList::Pagination, hasMore),
    };
};

template <>
struct Fields<CaptureList> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(CaptureList, data),
        BWAPI_FIELD(CaptureList, pagination),
    };
};

} // namespace BWAPI::Decoding
