/*
 * Converts number text to 64-bit integers and doubles, and doubles back to text, independently of
 * the locale. JSON numbers and the contents of strings have separate readers, since strings may
 * also carry a plus sign or a hexadecimal prefix. Callers try the integer reader first, then the
 * real one, and may pass its result to truncateToInteger. Text that cannot be read, or a value out
 * of range, gives an empty optional.
 */
#include "Brindlewick/service/api/BWNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace BWNumberText {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The magnitude of the lowest qint64, one more than that of the highest.
constexpr std::uint64_t twoTo63 = std::uint64_t(1) << 63;

std::optional<qint64> applySign(std::uint64_t magnitude, bool negative)
{
    if (!negative)
        return magnitude <= twoTo63 - 1 ? std::optional<qint64>(qint64(magnitude)) : std::nullopt;
    if (magnitude > twoTo63)
        return std::nullopt;
    // Handled apart because 2^63 does not fit a qint64 and so cannot be converted first and
    // negated after.
    if (magnitude == twoTo63)
        return std::numeric_limits<qint64>::min();
    return -qint64(magnitude);
}

} // namespace

// Works on the digits alone, without a double, so the result is exact. For "1.50e1" the digits are
// 150, the last significant one is the 5, the scale is 1 - 2 + 1 = 0, and the result is 15.
std::optional<qint64> integerOfJsonNumber(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    std::size_t start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const std::string_view integral = text.substr(start, i - start);
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        start = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        fraction = text.substr(start, i - start);
    }
    // Exponents beyond any meaningful size are clamped; they decide the
    // outcome (far too large or a fraction) all the same.
    constexpr long long exponentLimit = 1'000'000'000'000LL;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        while (i < text.size() && isDigit(text[i])) {
            // Growth stops once the limit is reached, so the exponent stays below 10^13 and cannot
            // overflow; the remaining digits are still consumed for the end check below.
            if (exponent < exponentLimit)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size() || integral.empty())
        return std::nullopt;

    // The value is the digit string D (integral then fraction digits) times
    // 10^(exponent - fraction length). Find its significant digits.
    const std::size_t total = integral.size() + fraction.size();
    auto digitAt = [&](std::size_t k) { return k < integral.size() ? integral[k] : fraction[k - integral.size()]; };
    std::size_t firstSignificant = 0;
    while (firstSignificant < total && digitAt(firstSignificant) == '0')
        ++firstSignificant;
    // Must precede the backward scan, which needs a nonzero digit to stop at.
    if (firstSignificant == total)
        return 0; // zero, "-0" and "0.0e5" included
    std::size_t lastSignificant = total - 1;
    while (digitAt(lastSignificant) == '0')
        --lastSignificant;

    // Trailing zeros move into the scale: "1200" becomes digits 12 with scale 2.
    const long long scale = exponent - (long long)fraction.size() + (long long)(total - 1 - lastSignificant);
    if (scale < 0)
        return std::nullopt; // has a fractional part
    const long long digits = (long long)(lastSignificant - firstSignificant + 1);
    // Nineteen digits can still exceed the qint64 range but fit 64 unsigned bits; applySign makes
    // the final range check.
    if (digits + scale > 19)
        return std::nullopt; // at least 10^19, beyond the range
    std::uint64_t magnitude = 0; // below 10^19, so it fits
    for (std::size_t k = firstSignificant; k <= lastSignificant; ++k)
        magnitude = magnitude * 10 + std::uint64_t(digitAt(k) - '0');
    for (long long k = 0; k < scale; ++k)
        magnitude *= 10;
    return applySign(magnitude, negative);
}

std::optional<double> doubleOfJsonNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be consumed, and a value outside the range of a double is an error too.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<qint64> readInteger(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        const std::uint64_t digit = std::uint64_t(text[i] - '0');
        // Tested before multiplying, so the magnitude cannot wrap. After 922337203685477580 a
        // digit 8 passes, giving 2^63, and a 9 is refused; applySign then accepts 2^63 only when
        // negative.
        if (magnitude > (twoTo63 - digit) / 10)
            return std::nullopt; // beyond 2^63, whatever the sign
        magnitude = magnitude * 10 + digit;
    }
    return applySign(magnitude, negative);
}

std::optional<double> readReal(std::string_view text)
{
    bool negative = false;
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // from_chars takes no '+' and no hexadecimal prefix, and would take a
    // second '-': the sign and the prefix are handled here.
    auto format = std::chars_format::general;
    // "0x1F" is read as hexadecimal "1F" and gives 31.
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        format = std::chars_format::hex;
        rest.remove_prefix(2);
    }
    // Refuses a lone sign, a bare "0x" and a second sign, as in "+-5".
    if (rest.empty() || rest.front() == '+' || rest.front() == '-')
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
    if (error != std::errc() || end != rest.data() + rest.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<qint64> truncateToInteger(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63, exact as a double
    // Checked before the cast, which is undefined for values out of range. The lower limit is
    // included and the upper is not, as -2^63 fits a qint64 and 2^63 does not. Infinities and NaN,
    // which readReal can return for texts such as "inf", end here.
    if (!std::isfinite(value) || value < -limit || value >= limit)
        return std::nullopt;
    return qint64(value); // truncates toward zero
}

QString shortestText(double value)
{
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double, which fits the buffer. It adds no terminator, so the length comes from the end
    // pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace BWNumberText
