#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <optional>

namespace BWJson {

// A whole text read by the strict reader (BWJson::Document) and handed over
// in Qt's JSON types: nothing wherever the strict reader refuses the text,
// and any value where it accepts it, a scalar at the top included. Integers
// that fit 64 bits stay exact integers; other numbers become the nearest
// double, and a number beyond the double range makes the text unreadable.
// Of duplicate keys the later wins.
std::optional<QJsonValue> parseValue(const QByteArray& text);

} // namespace BWJson
