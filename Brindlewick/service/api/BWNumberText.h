#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string_view>

// Number reading and writing for the tolerant wrappers. Everything here works
// on the exact characters and never consults the process locale.
namespace BWNumberText {

// The integer that a JSON number denotes when its value is a whole number in
// the signed 64-bit range, however it is written ("3", "3.0" and "0.3e1" are
// 3). Computed from the digits, not through double, so it is exact up to
// -9223372036854775808 and 9223372036854775807. Expects valid JSON number text.
std::optional<qint64> integerOfJsonNumber(std::string_view text);

// A JSON number as the nearest double; nothing when its magnitude overflows
// the double range or is so small that it rounds to zero.
std::optional<double> doubleOfJsonNumber(std::string_view text);

// A whole text that is an optional '+' or '-' and one or more ASCII digits,
// when its value fits in the signed 64-bit range.
std::optional<qint64> readInteger(std::string_view text);

// A whole text read as a real number in the forms of the C library's strtod
// in the "C" locale: optional sign; decimal digits with an optional point and
// fraction and an optional exponent, or hexadecimal digits after "0x"/"0X"
// with an optional point and binary exponent; or the words for infinity and
// not-a-number. Nothing when the text has anything before or after the number
// (white space included) or when the value overflows the double range or
// rounds to zero (subnormal values read).
std::optional<double> readReal(std::string_view text);

// A finite real truncated toward zero, when -2^63 <= value < 2^63.
std::optional<qint64> truncateToInteger(double value);

// The shortest decimal text that reads back as the same double, e.g. "2.5",
// "0.1", "1e+19".
QString shortestText(double value);

} // namespace BWNumberText
