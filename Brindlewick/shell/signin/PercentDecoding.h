#pragma once

#include <QString>

#include <optional>

// The text a percent-encoded piece stands for; none when an escape is
// malformed ("%", "%4", "%zz") or the bytes are not UTF-8. "+" stays a plus.
std::optional<QString> percentDecoded(QStringView encoded);
