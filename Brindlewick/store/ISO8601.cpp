#include "Brindlewick/store/ISO8601.h"

#include <cmath>

namespace ISO8601 {

qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(qint64 days, qint64* year, int* month, int* day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    *month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    *year = yearOfEra + era * 400 + (*month <= 2);
}

QString formatUTC(platform::Instant instant)
{
    const qint64 total = static_cast<qint64>(std::floor(instant.secondsSince1970()));
    qint64 days = total / 86400;
    qint64 rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    qint64 year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, &year, &month, &day);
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

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

} // namespace

std::optional<platform::Instant> parseDateTime(QStringView text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, 0, 4, &year) || text.size() < 19 || text[4] != QLatin1Char('-') || !digits(text, 5, 2, &month)
        || text[7] != QLatin1Char('-') || !digits(text, 8, 2, &day) || text[10] != QLatin1Char('T')
        || !digits(text, 11, 2, &hour) || text[13] != QLatin1Char(':') || !digits(text, 14, 2, &minute)
        || text[16] != QLatin1Char(':') || !digits(text, 17, 2, &second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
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
        if (pos == start)
            return std::nullopt;
    }

    int offsetSeconds = 0;
    if (pos < text.size() && text[pos] == QLatin1Char('Z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        const int sign = text[pos] == QLatin1Char('-') ? -1 : 1;
        int offsetHours = 0, offsetMinutes = 0;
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

    const double seconds = static_cast<double>(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60
                                               + second - offsetSeconds)
        + fraction;
    const platform::Instant instant = platform::Instant::fromSecondsSince1970(seconds);
    // "9999-12-31T23:30:00-05:00" is in the year 10000 in UTC.
    if (!isFormattable(instant))
        return std::nullopt;
    return instant;
}

bool isFormattable(platform::Instant instant)
{
    static const double first = static_cast<double>(daysFromCivil(0, 1, 1) * 86400);
    static const double end = static_cast<double>(daysFromCivil(10000, 1, 1) * 86400);
    const double seconds = instant.secondsSince1970();
    return seconds >= first && seconds < end;
}

} // namespace ISO8601
