/*
 * Labels the day written at the start of a text, taking its digits as they stand without
 * converting between time zones. The parts must form a date for both QDate and the process's
 * calendar before the locale supplies the month name and the order.
 */
#include "Brindlewick/service/mapping/BWDayLabel.h"

#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/service/mapping/BWDates.h"

#include <QDate>

namespace {

// Whether the locale writes the day before the month in its dates.
bool dayComesFirst(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        // Quoted parts of a format are literal text, so a "d" or "M" inside them says nothing
        // about the order.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('d'))
            return true;
        else if (!quoted && c == QLatin1Char('M'))
            return false;
    }
    return false;
}

} // namespace

QString shortDayLabel(const std::optional<QString>& text, const QLocale& locale)
{
    const QString noDate = QStringLiteral("no date");
    const std::optional<BWDayParts> parts = parseDayParts(text);
    if (!parts)
        return noDate;
    const QDate date(parts->year, parts->month, parts->day);
    // parseDayParts makes no range test, so "2024-02-30" gets this far and is turned away here.
    if (!date.isValid() || !BWCalendar::system().instant(BWWallClock{parts->year, parts->month, parts->day}))
        return noDate;
    return locale.toString(date, dayComesFirst(locale) ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
}

QString shortDayLabel(const std::optional<QString>& text)
{
    return shortDayLabel(text, QLocale());
}
