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
// date included, and nothing for an instant formatUTC cannot write back.
std::optional<platform::Instant> parseDateTime(QStringView text);

// The instant falls in the years 0000 to 9999 in UTC: the range that
// formatUTC writes with four year digits and parseDateTime reads back.
bool isFormattable(platform::Instant instant);

} // namespace ISO8601
