#pragma once

#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Instant.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace widgets {

// A time of day split for layouts that set the day period apart.
struct TimeParts {
    QString time;
    std::optional<QString> period;
    bool operator==(const TimeParts&) const = default;
    // The time, one space and the period when there is one, upper-cased.
    QString label() const;
};

// How the widgets write times: the locale decides 12 or 24 hours, the time
// zone decides the hour. Every call formats with a formatter of its own, so a
// clock may be used from any thread.
class WidgetClock {
public:
    // An invalid zone stands for the system's local time as the C library
    // keeps it: the case of a TZ rule that names no zone ("CET-1CEST").
    WidgetClock(QTimeZone timeZone, QLocale locale);
    // The user's time zone and locale, read now.
    static WidgetClock current();

    const QTimeZone& timeZone() const { return m_timeZone; }
    const QLocale& locale() const { return m_locale; }

    // Whether the locale's preferred hour pattern ("j") carries a day period.
    bool uses12Hour() const;
    // `date` in the fixed pattern `format` (not a template), in the clock's
    // locale and time zone.
    QString format(platform::Instant date, const QString& format) const;
    // "h:mm" and the upper-cased "a" on 12-hour clocks; "HH:mm" otherwise.
    TimeParts timeParts(platform::Instant date) const;
    // "9 AM", "9:05 AM" on 12-hour clocks; "09:00" otherwise.
    QString compactTime(platform::Instant date) const;

    // The hour and the calendar day of `date` in the clock's time zone.
    int hour(platform::Instant date) const;
    QDate day(platform::Instant date) const;

private:
    // `date` on the wall clock of the clock's zone.
    QDateTime inZone(platform::Instant date) const;

    QTimeZone m_timeZone;
    QLocale m_locale;
};

// The upper-case line under a widget task's title: label, then the due time,
// due word or estimate, joined by " · "; "TODAY" when there is neither.
QString taskMetaLine(const BWTask& task, const WidgetClock& clock);

// Each word with an upper-case first letter and the rest lower case, by the
// root locale's rules.
QString capitalizedWords(const QString& text);

} // namespace widgets
