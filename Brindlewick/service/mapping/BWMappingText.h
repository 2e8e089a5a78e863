#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Small text readers that the mappings share.
namespace BWMappingText {

// Removes spaces and tabs at both ends: the Unicode space separators and
// U+0009. Line breaks stay.
QString trimSpacesAndTabs(QStringView text);

// Removes white space and line breaks at both ends.
QString trimWhitespace(const QString& text);

// A decimal integer written with ASCII digits only: no sign, no spaces, no
// other digit sets. Nothing for anything else or a number beyond int.
std::optional<int> readDecimal(QStringView text);

} // namespace BWMappingText
