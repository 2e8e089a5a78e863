#pragma once

#include <QtGlobal>

// Day arithmetic of the proleptic Gregorian calendar, shared by the ISO-8601
// reader and writer and by the user's calendar.
namespace BWCivilDate {

bool isLeapYear(qint64 year);

// The number of days of `month` (1...12) in `year`.
int daysInMonth(qint64 year, int month);

// Whether year, month and day name a day of the calendar.
bool isValidDate(qint64 year, int month, int day);

// Days since 1970-01-01 of a date, and back.
qint64 daysFromCivil(qint64 year, int month, int day);
void civilFromDays(qint64 days, qint64* year, int* month, int* day);

} // namespace BWCivilDate
