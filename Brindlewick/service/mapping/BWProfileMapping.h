#pragma once

#include <QString>
#include <optional>

// The first word of the profile's full name, else of its display name;
// names that look like e-mail addresses are passed over.
std::optional<QString> profileFirstName(const std::optional<QString>& fullName,
                                        const std::optional<QString>& displayName);
