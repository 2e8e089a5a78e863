/*
 * Converts between instants and wall-clock readings in one time zone, and moves instants by days
 * and hours. On the way out, an instant is cut to whole UTC seconds, shifted by the zone's offset
 * and split into a date and a time. The way back runs through resolve, which settles the readings
 * that occur twice or not at all when the clocks change; startOfDay, addingDays and addingHours
 * all rely on it.
 */
#include "Brindlewick/service/mapping/BWCalendar.h"

#include "Brindlewick/store/BWCivilDate.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr qint64 secondsPerDay = 86400;
// Roughly ±300 000 years: far beyond any real date, and small enough that no
// arithmetic below can overflow.
constexpr double widestSeconds = 1e13;
constexpr qint64 widestYear = 200000;

// Rounds down where plain division rounds toward zero. For -1 / 86400, q is 0 with a remainder, so
// the result is -1: one second before 1970 belongs to the day before, at 23:59:59.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Whole seconds toward the past, clamped into the range the calendar works in.
qint64 wholeSeconds(platform::Instant instant)
{
    const double seconds = instant.secondsSince1970();
    // NaN must be caught first: it would pass through clamp unchanged, and converting it to an
    // integer is undefined.
    if (std::isnan(seconds))
        return 0;
    return static_cast<qint64>(std::floor(std::clamp(seconds, -widestSeconds, widestSeconds)));
}

double fractionOf(platform::Instant instant)
{
    const double seconds = instant.secondsSince1970();
    if (!std::isfinite(seconds) || std::fabs(seconds) > widestSeconds)
        return 0;
    // Matches the floor in wholeSeconds, so the two add up again: -0.25 splits into -1 and 0.75.
    // Where that function clamps, the fraction is 0.
    return seconds - std::floor(seconds);
}

} // namespace

BWCalendar::BWCalendar(QTimeZone zone)
    : m_zone(std::move(zone))
{
}

BWCalendar BWCalendar::fromClock(const platform::Clock& clock)
{
    return BWCalendar(clock.timeZone());
}

BWCalendar BWCalendar::system()
{
    return BWCalendar(QTimeZone::systemTimeZone());
}

int BWCalendar::offsetAt(qint64 utcSeconds) const
{
    if (!m_zone.isValid())
        return 0;
    return m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC));
}

// Finds the instant at which the wall clock shows `localSeconds` (seconds
// since 1970-01-01T00:00:00 as a wall-clock reading).
std::optional<qint64> BWCalendar::resolve(qint64 localSeconds) const
{
    if (std::fabs(static_cast<double>(localSeconds)) > widestSeconds)
        return std::nullopt;

    // Offsets in force around that reading; no zone changes its offset twice
    // within a day in either direction.
    const std::array<int, 3> offsets = {offsetAt(localSeconds - secondsPerDay), offsetAt(localSeconds),
                                        offsetAt(localSeconds + secondsPerDay)};
    std::optional<qint64> earliest;
    for (const int offset : offsets) {
        const qint64 candidate = localSeconds - offset;
        // An offset fits only if it is in force at the instant it yields. When clocks go back from
        // UTC+2 to UTC+1 at 01:00 UTC, the reading 02:30 fits both 00:30 and 01:30 UTC, and the
        // earlier wins.
        if (offsetAt(candidate) == offset && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    if (earliest)
        return earliest;

    // The reading falls into a gap that the clocks skipped: take the first
    // instant after the gap, where the wall clock has just passed the reading.
    const auto [smallest, largest] = std::minmax_element(offsets.begin(), offsets.end());
    // These bracket the gap for the halving below, which keeps `before` at or behind the reading
    // and `after` past it. When clocks go from UTC+1 to UTC+2 at 01:00 UTC, the reading 02:30
    // starts with 00:30 and 01:30 UTC and ends at 01:00 UTC, shown as 03:00.
    qint64 before = localSeconds - *largest;
    qint64 after = localSeconds - *smallest;
    if (after + offsetAt(after) <= localSeconds)
        return after;
    while (after - before > 1) {
        const qint64 middle = before + (after - before) / 2;
        if (middle + offsetAt(middle) > localSeconds)
            after = middle;
        else
            before = middle;
    }
    return after;
}

BWWallClock BWCalendar::wallClock(platform::Instant instant) const
{
    const qint64 utc = wholeSeconds(instant);
    const qint64 local = utc + offsetAt(utc);
    const qint64 days = floorDiv(local, secondsPerDay);
    const qint64 secondOfDay = local - days * secondsPerDay;

    BWWallClock result;
    BWCivilDate::civilFromDays(days, &result.year, &result.month, &result.day);
    result.hour = static_cast<int>(secondOfDay / 3600);
    result.minute = static_cast<int>(secondOfDay / 60 % 60);
    result.second = static_cast<int>(secondOfDay % 60);
    return result;
}

std::optional<platform::Instant> BWCalendar::instant(const BWWallClock& wallClock) const
{
    if (wallClock.year < -widestYear || wallClock.year > widestYear
        || !BWCivilDate::isValidDate(wallClock.year, wallClock.month, wallClock.day) || wallClock.hour < 0
        || wallClock.hour > 23 || wallClock.minute < 0 || wallClock.minute > 59 || wallClock.second < 0
        || wallClock.second > 59)
        return std::nullopt;
    const qint64 local = BWCivilDate::daysFromCivil(wallClock.year, wallClock.month, wallClock.day) * secondsPerDay
        + wallClock.hour * 3600 + wallClock.minute * 60 + wallClock.second;
    const std::optional<qint64> utc = resolve(local);
    if (!utc)
        return std::nullopt;
    return platform::Instant::fromSecondsSince1970(static_cast<double>(*utc));
}

platform::Instant BWCalendar::startOfDay(platform::Instant instant) const
{
    BWWallClock midnight = wallClock(instant);
    midnight.hour = midnight.minute = midnight.second = 0;
    const std::optional<platform::Instant> start = this->instant(midnight);
    // A skipped midnight resolves to the first instant after the gap. If no start can be formed,
    // as for years beyond widestYear, or it would lie after the given instant, that instant itself
    // is returned.
    return start && *start <= instant ? *start : instant;
}

std::optional<platform::Instant> BWCalendar::addingDays(platform::Instant instant, int days) const
{
    const qint64 utc = wholeSeconds(instant);
    // The days are added to the wall-clock reading, so 09:00 stays 09:00 even across a day of 23
    // or 25 hours. secondsPerDay makes the product 64 bits wide.
    const std::optional<qint64> moved = resolve(utc + offsetAt(utc) + days * secondsPerDay);
    if (!moved)
        return std::nullopt;
    return platform::Instant::fromSecondsSince1970(static_cast<double>(*moved) + fractionOf(instant));
}

std::optional<platform::Instant> BWCalendar::addingHours(platform::Instant instant, int hours) const
{
    const qint64 utc = wholeSeconds(instant);
    // The hours move the wall-clock reading too, so across a clock change the elapsed time can
    // differ. The cast comes before the multiplication because an int product would overflow
    // beyond 596523 hours.
    const std::optional<qint64> moved = resolve(utc + offsetAt(utc) + qint64(hours) * 3600);
    if (!moved)
        return std::nullopt;
    return platform::Instant::fromSecondsSince1970(static_cast<double>(*moved) + fractionOf(instant));
}
