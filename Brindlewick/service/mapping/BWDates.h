#pragma once

#include "Brindlewick/service/mapping/BWCalendar.h"
#include "platform/Instant.h"

#include <QString>
#include <optional>

// Year, month and day as a text gives them, not checked against the calendar.
struct BWDayParts {
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const BWDayParts&) const = default;
};

// Reads a date text of the service: an internet date-time with a zone ("Z"
// or "±HH:MM"), with or without a fraction of a second, where a space may
// stand in for the "T"; or a bare "YYYY-MM-DD", read as midnight of that day
// in the calendar's time zone. Spaces and tabs around the text are ignored.
// Nothing for anything else, a date-time without a zone included.
std::optional<platform::Instant> parseDate(const std::optional<QString>& text, const BWCalendar& calendar);
// The same, with a bare date read in the time zone the process runs in.
std::optional<platform::Instant> parseDate(const std::optional<QString>& text);

// The year, month and day of the first ten characters of a text, which must
// be laid out as "YYYY-MM-DD" in ASCII digits; no range test.
std::optional<BWDayParts> parseDayParts(const std::optional<QString>& text);

// The day of the instant in the calendar as "YYYY-MM-DD".
QString dayKey(platform::Instant date, const BWCalendar& calendar);

// Where the inbox counts start: midnight of today before 08:00, 08:00 of
// today from then on.
platform::Instant inboxWindowStart(platform::Instant now, const BWCalendar& calendar);

// Where overnight captures start: 18:00 of yesterday on the wall clock (the
// start of today minus six hours).
platform::Instant overnightWindowStart(platform::Instant now, const BWCalendar& calendar);
