#pragma once

#include <QString>
#include <optional>

// A service text made fit for one line: HTML entities replaced, web links
// removed, white space collapsed to single spaces and trimmed; longer than
// `limit` characters, it is cut (at the last space after half the limit when
// there is one) and ends with "…". Characters are what a reader sees as one:
// an emoji sequence or a letter with a combining accent is never split.
QString cleanText(const std::optional<QString>& text, int limit);
