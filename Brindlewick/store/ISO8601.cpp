/*
 * Converts instants to and from ISO 8601 text by way of seconds since 1970, with BWCivilDate doing
 * the calendar arithmetic. Parsing reads a fixed 19-character date and time, then an optional
 * fraction, then the zone, and must use up the whole text. Its result then has to pass the range
 * test that bounds what the formatter can write with four year digits.
 */
#include "Brindlewick/store/ISO8601.h"

#include "Brindlewick/store/BWCivilDate.h"

#include <cmath>

namespace ISO8601 {

// The range is not tested here; outside isFormattable the year may not come out as four plain
// digits.
QString formatUTC(platform::Instant instant)
{
    const qint64 total = static_cast<qint64>(std::floor(instant.secondsSince1970()));
    qint64 days = total / 86400;
    qint64 rest = total % 86400;
    // Division truncates toward zero, so an instant before 1970 can leave a negative rest. For -1
    // second, days 0 and rest -1 become -1 and 86399, which is 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    qint64 year = 0;
    int month = 0;
    int day = 0;
    BWCivilDate::civilFromDays(days, &year, &month, &day);
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(rest / 3600, 2, 10, QLatin1Char('0'))
        .arg((rest / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// Reads exactly `count` ASCII digits at `pos`.
bool digits(QStringView text, qsizetype pos, int count, int* out)
{
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    *out = value;
    return true;
}

} // namespace

std::optional<platform::Instant> parseDateTime(QStringView text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes before any direct indexing, so text[4] to text[16] stay in range on
    // short input.
    if (!digits(text, 0, 4, &year) || text.size() < 19 || text[4] != QLatin1Char('-') || !digits(text, 5, 2, &month)
        || text[7] != QLatin1Char('-') || !digits(text, 8, 2, &day) || text[10] != QLatin1Char('T')
        || !digits(text, 11, 2, &hour) || text[13] != QLatin1Char(':') || !digits(text, 14, 2, &minute)
        || text[16] != QLatin1Char(':') || !digits(text, 17, 2, &second))
        return std::nullopt;
    // A leap second such as "23:59:60" is refused, and so is hour 24.
    if (!BWCivilDate::isValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    qsizetype pos = 19;
    double fraction = 0;
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        ++pos;
        double scale = 0.1;
        const qsizetype start = pos;
        while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
            fraction += scale * (text[pos].unicode() - '0');
            scale /= 10;
            ++pos;
        }
        // A dot needs at least one digit after it: "15:20:00.Z" is refused.
        if (pos == start)
            return std::nullopt;
    }

    int offsetSeconds = 0;
    if (pos < text.size() && text[pos] == QLatin1Char('Z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        const int sign = text[pos] == QLatin1Char('-') ? -1 : 1;
        int offsetHours = 0, offsetMinutes = 0;
        // `pos` is still on the sign, so the hours start one further on and the whole zone takes
        // six characters.
        if (!digits(text, pos + 1, 2, &offsetHours) || pos + 3 >= text.size() || text[pos + 3] != QLatin1Char(':')
            || !digits(text, pos + 4, 2, &offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    // Subtracting the offset gives UTC: 15:20 at "+02:00" has an offset of 7200 seconds and
    // becomes 13:20.
    const double seconds = static_cast<double>(BWCivilDate::daysFromCivil(year, month, day) * 86400 + hour * 3600
                                               + minute * 60 + second - offsetSeconds)
        + fraction;
    const platform::Instant instant = platform::Instant::fromSecondsSince1970(seconds);
    // "9999-12-31T23:30:00-05:00" is in the year 10000 in UTC.
    if (!isFormattable(instant))
        return std::nullopt;
    return instant;
}

bool isFormattable(platform::Instant instant)
{
    // The range is half-open: the midnight that opens year 10000 is out, the second before it is
    // in. NaN fails the comparison and is not formattable.
    static const double first = static_cast<double>(BWCivilDate::daysFromCivil(0, 1, 1) * 86400);
    static const double end = static_cast<double>(BWCivilDate::daysFromCivil(10000, 1, 1) * 86400);
    const double seconds = instant.secondsSince1970();
    return seconds >= first && seconds < end;
}

} // namespace ISO8601
