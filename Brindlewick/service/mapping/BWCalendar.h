#pragma once

#include "platform/Clock.h"
#include "platform/Instant.h"

#include <QTimeZone>
#include <QtGlobal>
#include <optional>

// A wall-clock date and time: what a clock on the wall of the user's time
// zone shows at some instant.
struct BWWallClock {
    qint64 year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const BWWallClock&) const = default;
};

// The user's calendar: the proleptic Gregorian calendar in one time zone.
// Every day computation of the mappings goes through it, so that the time
// zone is an explicit input and never the process's own setting by accident.
//
// Wall-clock times that a daylight-saving change skips resolve to the first
// instant after the skip (02:30 on a night the clocks jump from 02:00 to
// 03:00 gives 03:00); times that such a change repeats resolve to their first
// occurrence. Dates out of range (month 13, 30 February, hour 24) build
// nothing.
class BWCalendar {
public:
    explicit BWCalendar(QTimeZone zone);

    static BWCalendar fromClock(const platform::Clock& clock);
    // The time zone the process runs in; for the few readers that have no
    // calendar of their own.
    static BWCalendar system();

    const QTimeZone& timeZone() const { return m_zone; }

    // What the wall clock shows at the instant (the fraction of a second is
    // dropped toward the past).
    BWWallClock wallClock(platform::Instant instant) const;

    // The instant at which the wall clock shows the given date and time;
    // nothing for a date or time outside its range.
    std::optional<platform::Instant> instant(const BWWallClock& wallClock) const;

    // The first instant of the instant's day.
    platform::Instant startOfDay(platform::Instant instant) const;

    // The same wall-clock time `days` days later (earlier when negative), so
    // across a daylight-saving change a day is 23 or 25 hours long. A
    // fraction of a second is kept.
    std::optional<platform::Instant> addingDays(platform::Instant instant, int days) const;

    // The wall-clock time moved by whole hours, so that midnight minus six
    // hours is 18:00 of the day before even when the clocks changed between.
    std::optional<platform::Instant> addingHours(platform::Instant instant, int hours) const;

private:
    int offsetAt(qint64 utcSeconds) const;
    std::optional<qint64> resolve(qint64 localSeconds) const;

    QTimeZone m_zone;
};
