#include "Brindlewick/glance/GlanceLocale.h"

#include "platform/LocaleText.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

icu::UnicodeString toICU(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromICU(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU's zone of the same name; a zone ICU does not know (an offset-only
// zone of Qt's) becomes a fixed offset, never ICU's "unknown" zone at UTC.
std::unique_ptr<icu::TimeZone> toICU(const QTimeZone& zone, platform::Instant at)
{
    const QByteArray id = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    std::unique_ptr<icu::TimeZone> icuZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
    if (icuZone && *icuZone != icu::TimeZone::getUnknown())
        return icuZone;
    const int offset = zone.isValid() ? zone.offsetFromUtc(at.toDateTime()) : 0;
    return std::make_unique<icu::SimpleTimeZone>(offset * 1000, icu::UnicodeString::fromUTF8(id.constData()));
}

// Building a pattern generator reads a good part of the locale's data: keep
// one pattern per locale and skeleton.
QString cachedPattern(const QString& skeleton, const QLocale& locale)
{
    static QMutex lock;
    static QHash<QString, QString> patterns;
    const QString key = QString::fromLatin1(platform::LocaleText::languageTag(locale)) + u'|' + skeleton;
    QMutexLocker locker(&lock);
    if (const auto found = patterns.constFind(key); found != patterns.constEnd())
        return *found;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(platform::LocaleText::icuLocale(locale), status));
    QString pattern;
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString best = generator->getBestPattern(toICU(skeleton), status);
        if (U_SUCCESS(status))
            pattern = fromICU(best);
    }
    patterns.insert(key, pattern);
    return pattern;
}

} // namespace

namespace GlanceLocale {

QString bestPattern(const QString& skeleton, const QLocale& locale)
{
    return cachedPattern(skeleton, locale);
}

bool usesTwelveHourClock(const QLocale& locale)
{
    QString pattern = bestPattern(QStringLiteral("j"), locale);
    if (pattern.isEmpty())
        pattern = QStringLiteral("h a");
    bool quoted = false;
    bool twelveHour = false;
    for (const QChar c : pattern) {
        if (c == u'\'') {
            quoted = !quoted; // '' inside or outside quotes toggles twice: a literal quote
            continue;
        }
        if (!quoted && (c == u'a' || c == u'h' || c == u'K'))
            twelveHour = true;
    }
    return twelveHour;
}

QString format(platform::Instant instant, const QString& pattern, const QTimeZone& zone, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = platform::LocaleText::icuLocale(locale);
    icu::SimpleDateFormat formatter(toICU(pattern), icuLocale, status);
    if (U_FAILURE(status))
        return QString();
    // An explicit Gregorian calendar in the given zone: the formatter must not
    // pick up the process's zone or a calendar the locale would prefer.
    auto* calendar = new icu::GregorianCalendar(toICU(zone, instant).release(), icuLocale, status);
    if (U_FAILURE(status)) {
        delete calendar;
        return QString();
    }
    formatter.adoptCalendar(calendar);
    icu::UnicodeString text;
    formatter.format(UDate(instant.secondsSince1970() * 1000.0), text);
    return fromICU(text);
}

QString upper(const QString& text, const QLocale& locale)
{
    icu::UnicodeString icuText = toICU(text);
    icuText.toUpper(platform::LocaleText::icuLocale(locale));
    return fromICU(icuText);
}

} // namespace GlanceLocale
