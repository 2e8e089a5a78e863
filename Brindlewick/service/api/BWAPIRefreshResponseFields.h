#pragma once

// The field tables of the token renewal replies: the decoder and the tests'
// digests are driven from them.

#include "Brindlewick/service/api/BWAPIRefreshResponse.h"
#include "Brindlewick/service/api/BWRecordDecoding.h"

namespace BWAPI::Decoding {

template <>
struct Fields<RefreshResponse::User> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(RefreshResponse::User, id)};
};

template <>
struct Fields<RefreshResponse> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(RefreshResponse, accessToken),
        BWAPI_FIELD(RefreshResponse, refreshToken),
        BWAPI_FIELD(RefreshResponse, user),
    };
};

} // namespace BWAPI::Decoding
