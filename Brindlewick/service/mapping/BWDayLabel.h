#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// A short day label, such as "Mar 4", of the year, month and day that start
// a text; "no date" when they cannot be read or form no date. In the given
// locale, or the application's.
QString shortDayLabel(const std::optional<QString>& text, const QLocale& locale);
QString shortDayLabel(const std::optional<QString>& text);
