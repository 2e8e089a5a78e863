#pragma once

#include <QDateTime>
#include <compare>

namespace platform {

// A point in time with sub-second precision, kept as seconds since
// 1970-01-01T00:00:00 UTC in a double so that values read from JSON numbers
// round-trip exactly and compare without tolerance.
class Instant {
public:
    constexpr Instant() = default;
    static constexpr Instant fromSecondsSince1970(double seconds) { return Instant(seconds); }
    static Instant fromDateTime(const QDateTime& dateTime);

    constexpr double secondsSince1970() const { return m_seconds; }
    // Millisecond precision: QDateTime keeps no finer fraction.
    QDateTime toDateTime() const;

    constexpr Instant addingSeconds(double seconds) const { return Instant(m_seconds + seconds); }
    constexpr double secondsSince(Instant other) const { return m_seconds - other.m_seconds; }

    constexpr bool operator==(const Instant&) const = default;
    constexpr auto operator<=>(const Instant&) const = default;

private:
    constexpr explicit Instant(double seconds)
        : m_seconds(seconds)
    {
    }
    double m_seconds = 0;
};

size_t qHash(Instant instant, size_t seed = 0);

} // namespace platform
