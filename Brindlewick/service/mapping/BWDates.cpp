#include "Brindlewick/service/mapping/BWDates.h"

#include "Brindlewick/service/mapping/BWMappingText.h"
#include "Brindlewick/store/ISO8601.h"

namespace {

// Reads a date text; a bare date is midnight in the calendar, or in the
// process's time zone when there is none (looked up only then).
std::optional<platform::Instant> readDate(const std::optional<QString>& text, const BWCalendar* calendar)
{
    if (!text)
        return std::nullopt;
    QString trimmed = BWMappingText::trimSpacesAndTabs(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.size() >= 11 && trimmed[10] == QLatin1Char(' '))
        trimmed[10] = QLatin1Char('T');

    // One strict reader covers both the form with a fraction of a second and
    // the one without.
    if (const std::optional<platform::Instant> instant = ISO8601::parseDateTime(trimmed))
        return instant;

    if (trimmed.size() == 10) {
        if (const std::optional<BWDayParts> day = parseDayParts(trimmed)) {
            const BWWallClock midnight{day->year, day->month, day->day, 0, 0, 0};
            const std::optional<platform::Instant> instant = calendar ? calendar->instant(midnight)
                                                                      : BWCalendar::system().instant(midnight);
            // The snapshot file holds only years 0000 to 9999 in UTC.
            if (instant && ISO8601::isFormattable(*instant))
                return instant;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<platform::Instant> parseDate(const std::optional<QString>& text, const BWCalendar& calendar)
{
    return readDate(text, &calendar);
}

std::optional<platform::Instant> parseDate(const std::optional<QString>& text)
{
    return readDate(text, nullptr);
}

std::optional<BWDayParts> parseDayParts(const std::optional<QString>& text)
{
    if (!text || text->size() < 10)
        return std::nullopt;
    // Exactly "YYYY-MM-DD": a doubled "-" or a longer year would otherwise
    // read as another day.
    const QStringView head = QStringView(*text).left(10);
    if (head[4] != u'-' || head[7] != u'-')
        return std::nullopt;
    const QStringView pieces[] = {head.mid(0, 4), head.mid(5, 2), head.mid(8, 2)};
    const std::optional<int> year = BWMappingText::readDecimal(pieces[0]);
    const std::optional<int> month = BWMappingText::readDecimal(pieces[1]);
    const std::optional<int> day = BWMappingText::readDecimal(pieces[2]);
    if (!year || !month || !day)
        return std::nullopt;
    return BWDayParts{*year, *month, *day};
}

QString dayKey(platform::Instant date, const BWCalendar& calendar)
{
    const BWWallClock wall = calendar.wallClock(date);
    return QString::asprintf("%04lld-%02d-%02d", static_cast<long long>(wall.year), wall.month, wall.day);
}

platform::Instant inboxWindowStart(platform::Instant now, const BWCalendar& calendar)
{
    const platform::Instant start = calendar.startOfDay(now);
    // 08:00 on the wall clock, also on a day whose night was an hour longer
    // or shorter.
    BWWallClock eight = calendar.wallClock(now);
    eight.hour = 8;
    eight.minute = eight.second = 0;
    const platform::Instant morning = calendar.instant(eight).value_or(start);
    return now < morning ? start : morning;
}

platform::Instant overnightWindowStart(platform::Instant now, const BWCalendar& calendar)
{
    const platform::Instant start = calendar.startOfDay(now);
    return calendar.addingHours(start, -6).value_or(start);
}
