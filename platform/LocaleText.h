#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <unicode/locid.h>

namespace platform {

// The user's locale and the locale rules that the glance and the widgets
// share, answered by ICU where Qt's locale falls short.
namespace LocaleText {

// The locale the C library names, `name` being a value of $LC_ALL or $LANG
// ("sr_RS.UTF-8@latin"): Qt's reading of the name, with the script that a
// modifier names (@latin, @cyrillic), which Qt drops.
QLocale fromPosixName(const QString& name);

// The user's locale for texts with dates, times and numbers, named as the C
// library finds it ($LC_ALL, else $LC_TIME, else $LANG); Qt's system locale
// when none is set.
QLocale user();

// The full language tag: language, script and territory, so that sr-Latn-RS
// keeps its Latin script and uz-Cyrl-UZ its Cyrillic one (QLocale::name
// drops the script).
QByteArray languageTag(const QLocale& locale);

// ICU's locale of the same language tag.
icu::Locale icuLocale(const QLocale& locale);

// A count in at most a few characters: decimal digits without grouping up
// to 99999; above, the locale's compact form without grouping, rounded down
// so that it never claims more than there is ("123K", "1.2M", "9007T").
QString abbreviatedCount(qint64 count, const QLocale& locale);

} // namespace LocaleText

} // namespace platform
