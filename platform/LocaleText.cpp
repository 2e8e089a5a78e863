/*
 * Reads the user's locale from the environment and shortens large counts by ICU's rules. user()
 * passes the deciding variable to fromPosixName(), and abbreviatedCount() reaches ICU through
 * icuLocale() and languageTag(), which carry the script along.
 */
#include "platform/LocaleText.h"

#include <QStringList>
#include <unicode/numberformatter.h>

namespace platform::LocaleText {

QLocale fromPosixName(const QString& name)
{
    const qsizetype at = name.indexOf(u'@');
    // Both suffixes are cut off: "sr_RS.UTF-8@latin" is read as "sr_RS", and Latin is added below.
    QLocale locale(name.left(at >= 0 ? at : name.size()).section(u'.', 0, 0));
    if (at < 0)
        return locale;
    const QString modifier = name.mid(at + 1);
    QLocale::Script script = QLocale::AnyScript;
    if (modifier == QLatin1String("latin"))
        script = QLocale::LatinScript;
    else if (modifier == QLatin1String("cyrillic"))
        script = QLocale::CyrillicScript;
    // Other modifiers, such as @euro, leave the locale as Qt read it.
    if (script == QLocale::AnyScript || locale.language() == QLocale::C)
        return locale;
    return QLocale(locale.language(), script, locale.territory());
}

QLocale user()
{
    // The first non-empty variable decides. "C" or "POSIX" there leads to Qt's system locale, not
    // to the next variable.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name == QLatin1String("C") || name == QLatin1String("POSIX") ? QLocale::system()
                                                                                : fromPosixName(name);
    }
    return QLocale::system();
}

QByteArray languageTag(const QLocale& locale)
{
    QStringList parts{QLocale::languageToCode(locale.language())};
    if (locale.script() != QLocale::AnyScript)
        parts.append(QLocale::scriptToCode(locale.script()));
    if (locale.territory() != QLocale::AnyTerritory)
        parts.append(QLocale::territoryToCode(locale.territory()));
    return parts.join(u'-').toLatin1();
}

icu::Locale icuLocale(const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale tagged = icu::Locale::forLanguageTag(languageTag(locale).constData(), status);
    // The fallback name lacks the script.
    return U_SUCCESS(status) ? tagged : icu::Locale(locale.name().toLatin1().constData());
}

QString abbreviatedCount(qint64 count, const QLocale& locale)
{
    // Negative counts also take this path and stay plain digits.
    if (count <= 99999)
        return QString::number(count);
    UErrorCode status = U_ZERO_ERROR;
    // One status serves both calls, as ICU functions do nothing once it holds a failure. Flooring
    // turns 123999 into "123K" in English.
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                                        .notation(icu::number::Notation::compactShort())
                                        .roundingMode(UNUM_ROUND_FLOOR)
                                        .grouping(UNUM_GROUPING_OFF)
                                        .formatInt(count, status)
                                        .toString(status);
    if (U_FAILURE(status))
        return QString::number(count);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace platform::LocaleText
