#pragma once

#include "Brindlewick/service/api/BWDecodeReply.h"

#include <QString>
#include <optional>

namespace BWAPI {

// Reply of POST "auth/refresh". Built by the widget extension too.
struct RefreshResponse {
    // The signed-in user.
    struct User {
        std::optional<QString> id;
    };

    std::optional<QString> accessToken;
    // Present when the service issues a new refresh token.
    std::optional<QString> refreshToken;
    std::optional<User> user;
};

extern template RefreshResponse decodeReply<RefreshResponse>(const QByteArray&);

} // namespace BWAPI
