/*
 * Declares the profile reply, whose members are all optional, so an empty JSON object decodes to a
 * record without values.
 */
#pragma once

#include "Brindlewick/service/api/BWDecodeReply.h"

#include <QString>
#include <optional>

namespace BWAPI {

// Reply of GET "profile".
struct Profile {
    std::optional<QString> fullName;
    std::optional<QString> displayName;
    std::optional<QString> timezone;
};

extern template Profile decodeReply<Profile>(const QByteArray&);

} // namespace BWAPI
