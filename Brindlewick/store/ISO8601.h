#pragma once

#include "platform/Instant.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace ISO8601 {

// "2026-03-04T15:20:00Z": UTC, whole seconds (a fraction is dropped toward the past).
QString formatUTC(platform::Instant instant);

// Reads "YYYY-MM-DDTHH:MM:SS" with an optional fraction of a second and a
// required zone, "Z" or "±HH:MM". Nothing for anything else, an impossible
// date included.
std::optional<platform::Instant> parseDateTime(QStringView text);

} // namespace ISO8601
