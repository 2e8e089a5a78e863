#include "BrindlewickWidgets/WidgetClock.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

using platform::Instant;

namespace widgets {

namespace {

icu::UnicodeString toICU(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromICU(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale)
{
    return icu::Locale(locale.name().toUtf8().constData());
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
    return WidgetClock(QTimeZone::systemTimeZone(), QLocale::system());
}

bool WidgetClock::uses12Hour() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(m_locale), status));
    if (U_FAILURE(status) || !generator)
        return false;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    if (U_FAILURE(status))
        return false;
    return fromICU(pattern).contains(QLatin1Char('a'));
}

QString WidgetClock::format(Instant date, const QString& format) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toICU(format), icuLocale(m_locale), status);
    if (U_FAILURE(status))
        return QString();
    formatter.adoptTimeZone(icu::TimeZone::createTimeZone(toICU(QString::fromUtf8(m_timeZone.id()))));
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
    const int minute = date.toDateTime().toTimeZone(m_timeZone).time().minute();
    const QString time = format(date, minute == 0 ? QStringLiteral("h") : QStringLiteral("h:mm"));
    return time + QLatin1Char(' ') + format(date, QStringLiteral("a")).toUpper();
}

int WidgetClock::hour(Instant date) const
{
    return date.toDateTime().toTimeZone(m_timeZone).time().hour();
}

QDate WidgetClock::day(Instant date) const
{
    return date.toDateTime().toTimeZone(m_timeZone).date();
}

QString taskMetaLine(const BWTask& task, const WidgetClock& clock)
{
    QStringList parts;
    const std::optional<QString> label = task.projectName ? task.projectName : task.sourceLabel;
    if (label && !label->isEmpty())
        parts.append(label->toUpper());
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
    value.toTitle(nullptr, icu::Locale::getRoot());
    return fromICU(value);
}

} // namespace widgets
