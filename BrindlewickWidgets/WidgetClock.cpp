/*
 * Turns instants into the text, hours and calendar days the widgets show. ICU writes the text
 * while Qt does the calendar arithmetic, so format passes its instant through inZone and hands the
 * result to icuZone, which keeps both libraries on the same offset. timeParts and compactTime ask
 * uses12Hour for the hour style, then call format for each piece; taskMetaLine puts such a time
 * into a task's line.
 */
#include "BrindlewickWidgets/WidgetClock.h"

#include "platform/LocaleText.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

using platform::Instant;

namespace widgets {

namespace {

icu::UnicodeString toICU(const QString& text)
{
    // Both string types hold UTF-16, so the units are copied unconverted and the length counts
    // code units, not characters.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromICU(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The zone ICU formats `date` in: the clock's own when ICU knows it, else a
// fixed zone at the offset that holds at that instant.
std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone& zone, const QDateTime& wallClock)
{
    if (zone.isValid()) {
        // createTimeZone answers an ID it doesn't know with the "unknown" zone, not null, so the
        // comparison below is what detects the failure.
        std::unique_ptr<icu::TimeZone> known(icu::TimeZone::createTimeZone(toICU(QString::fromUtf8(zone.id()))));
        if (known && *known != icu::TimeZone::getUnknown())
            return known;
    }
    // Qt gives seconds and ICU wants milliseconds: UTC+1 is 3600, passed as 3600000.
    return std::make_unique<icu::SimpleTimeZone>(wallClock.offsetFromUtc() * 1000, icu::UnicodeString(u"local"));
}

} // namespace

QString TimeParts::label() const
{
    return (period ? time + QLatin1Char(' ') + *period : time).toUpper();
}

WidgetClock::WidgetClock(QTimeZone timeZone, QLocale locale)
    : m_timeZone(std::move(timeZone))
    , m_locale(std::move(locale))
{
}

WidgetClock WidgetClock::current()
{
    return WidgetClock(QTimeZone::systemTimeZone(), platform::LocaleText::user());
}

bool WidgetClock::uses12Hour() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(platform::LocaleText::icuLocale(m_locale), status));
    if (U_FAILURE(status) || !generator)
        return false;
    // ICU replaces "j" with the locale's own hour field: "h a" for US English, which has an "a",
    // or "HH", which has none. A failure here or above counts as 24-hour.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    if (U_FAILURE(status))
        return false;
    return fromICU(pattern).contains(QLatin1Char('a'));
}

QString WidgetClock::format(Instant date, const QString& format) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toICU(format), platform::LocaleText::icuLocale(m_locale), status);
    if (U_FAILURE(status))
        return QString();
    // The formatter takes ownership of the zone, hence release().
    formatter.adoptTimeZone(icuZone(m_timeZone, inZone(date)).release());
    icu::UnicodeString result;
    formatter.format(UDate(date.secondsSince1970() * 1000.0), result);
    return fromICU(result);
}

TimeParts WidgetClock::timeParts(Instant date) const
{
    if (uses12Hour())
        return {format(date, QStringLiteral("h:mm")), format(date, QStringLiteral("a")).toUpper()};
    return {format(date, QStringLiteral("HH:mm")), std::nullopt};
}

QString WidgetClock::compactTime(Instant date) const
{
    if (!uses12Hour())
        return format(date, QStringLiteral("HH:mm"));
    // The minute is read in the clock's zone because offsets aren't all whole hours: 09:00 UTC is
    // 14:30 in India.
    const int minute = inZone(date).time().minute();
    const QString time = format(date, minute == 0 ? QStringLiteral("h") : QStringLiteral("h:mm"));
    return time + QLatin1Char(' ') + format(date, QStringLiteral("a")).toUpper();
}

QDateTime WidgetClock::inZone(Instant date) const
{
    return m_timeZone.isValid() ? date.toDateTime().toTimeZone(m_timeZone) : date.toDateTime().toLocalTime();
}

int WidgetClock::hour(Instant date) const
{
    return inZone(date).time().hour();
}

QDate WidgetClock::day(Instant date) const
{
    return inZone(date).date();
}

QString taskMetaLine(const BWTask& task, const WidgetClock& clock)
{
    QStringList parts;
    const std::optional<QString> label = task.projectName ? task.projectName : task.sourceLabel;
    if (label && !label->isEmpty())
        parts.append(label->toUpper());
    // The first usable source wins: an empty due label falls through to the estimate, and an
    // estimate below 1 adds nothing. Project "Home" with 25 minutes gives "HOME · 25 MIN".
    if (task.dueAt)
        parts.append(clock.timeParts(*task.dueAt).label());
    else if (task.dueLabel && !task.dueLabel->isEmpty())
        parts.append(task.dueLabel->toUpper());
    else if (task.estimateMinutes && *task.estimateMinutes >= 1)
        parts.append(QString::number(*task.estimateMinutes) + QStringLiteral(" MIN"));
    if (parts.isEmpty())
        return QStringLiteral("TODAY");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString capitalizedWords(const QString& text)
{
    icu::UnicodeString value = toICU(text);
    // With a null iterator ICU finds the word boundaries itself.
    value.toTitle(nullptr, icu::Locale::getRoot());
    return fromICU(value);
}

} // namespace widgets
