#pragma once

#include "platform/Instant.h"

#include <QString>
#include <optional>

// Reads the subject and expiry claims of a bearer token without verifying it:
// callers only fill in a session's expiry and user id with them.
namespace BWJWT {

struct Claims {
    std::optional<QString> subject;
    std::optional<platform::Instant> expiresAt;
    bool operator==(const Claims&) const = default;
};

// Nothing unless the token is exactly header, payload and signature (the
// signature may be empty) with a payload that is a JSON object.
std::optional<Claims> decode(const QString& token);

} // namespace BWJWT
