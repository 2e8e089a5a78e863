#pragma once

#include <QString>
#include <optional>

namespace bwfake {

// Milliseconds since 1970 of "YYYY-MM-DDTHH:MM:SS[.fff](Z|±HH:MM)". Nothing for
// anything else: a time without a zone would name a different instant on
// every machine the fake runs on.
std::optional<qint64> zonedMsecs(const QString& text);

} // namespace bwfake
