#pragma once

// The field tables of the profile replies: the decoder and the tests'
// digests are driven from them.

#include "Brindlewick/service/api/BWAPIProfile.h"
#include "Brindlewick/service/api/BWRecordDecoding.h"

namespace BWAPI::Decoding {

template <>
struct Fields<Profile> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(Profile, fullName),
        BWAPI_FIELD(Profile, displayName),
        BWAPI_FIELD(Profile, timezone),
    };
};

} // namespace BWAPI::Decoding
