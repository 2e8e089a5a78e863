#pragma once

#include "platform/Instant.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

// The locale rules the glance's texts need, answered by ICU: Qt's locale has
// neither date skeletons nor the hour cycle a locale prefers. Every function
// takes its locale and time zone explicitly and never reads the process's.
namespace GlanceLocale {

// The locale's own pattern for a skeleton ("j", "MMMd", "EEEE"), as ICU's
// pattern generator builds it; empty when ICU has none.
QString bestPattern(const QString& skeleton, const QLocale& locale);

// Whether the locale's preferred hour ("j") is on a 12-hour clock. Only
// pattern letters count: text quoted in the pattern ("HH 'Uhr'", "HH 'h'")
// is a literal, not an hour field.
bool usesTwelveHourClock(const QLocale& locale);

// The instant in the pattern, in the Gregorian calendar of the time zone.
QString format(platform::Instant instant, const QString& pattern, const QTimeZone& zone, const QLocale& locale);

// Upper case by the locale's rules (a Turkish "i" becomes "İ").
QString upper(const QString& text, const QLocale& locale);

} // namespace GlanceLocale
