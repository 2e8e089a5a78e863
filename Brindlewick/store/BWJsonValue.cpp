/*
 * Turns a strictly parsed Document into Qt's JSON types by walking its values recursively. A
 * number that cannot be represented yields nothing, and that result passes up through each
 * enclosing container, so the caller gets the complete value or none. The Document lives only for
 * the duration of parseValue.
 */
#include "Brindlewick/store/BWJsonValue.h"

#include "Brindlewick/store/BWJsonDocument.h"

#include <QJsonArray>
#include <QJsonObject>
#include <charconv>
#include <cmath>

namespace BWJson {

namespace {

std::optional<QJsonValue> numberValue(std::string_view text)
{
    const char* const end = text.data() + text.size();
    // Integers are tried first because a double cannot hold them all: 9007199254740993 would lose
    // its last digit. One beyond 64 bits, such as 9223372036854775808, falls through to the double
    // below.
    if (text.find_first_of(".eE") == std::string_view::npos) {
        qint64 integer = 0;
        const auto [rest, error] = std::from_chars(text.data(), end, integer);
        if (error == std::errc() && rest == end)
            return QJsonValue(integer);
    }
    double real = 0;
    const auto [rest, error] = std::from_chars(text.data(), end, real);
    if (error == std::errc() && rest == end && std::isfinite(real))
        return QJsonValue(real);
    // Too small to tell from zero reads as zero; too large reads not at all.
    const size_t exponent = text.find_first_of("eE");
    // Both directions report out of range, so the exponent's sign decides: 1e-400 becomes 0.0,
    // 1e400 nothing.
    if (error == std::errc::result_out_of_range && exponent != std::string_view::npos && exponent + 1 < text.size()
        && text[exponent + 1] == '-')
        return QJsonValue(0.0);
    return std::nullopt;
}

// The recursion is bounded by Document::maxDepth, which parsing has already enforced.
std::optional<QJsonValue> convert(const Value& value)
{
    switch (value.type()) {
    case Type::null:
        return QJsonValue(QJsonValue::Null);
    case Type::boolean:
        return QJsonValue(value.toBool());
    case Type::number:
        return numberValue(value.numberText());
    case Type::string:
        return QJsonValue(value.toString());
    case Type::array: {
        QJsonArray array;
        for (const Value element : value.elements()) {
            std::optional<QJsonValue> converted = convert(element);
            if (!converted)
                return std::nullopt;
            array.append(*converted);
        }
        return QJsonValue(array);
    }
    case Type::object: {
        QJsonObject object;
        for (const Member member : value.members()) {
            std::optional<QJsonValue> converted = convert(member.value);
            if (!converted)
                return std::nullopt;
            object.insert(member.key.toString(), *converted);
        }
        return QJsonValue(object);
    }
    }
    return std::nullopt;
}

} // namespace

std::optional<QJsonValue> parseValue(const QByteArray& text)
{
    const std::optional<Document> document = Document::parse(text);
    if (!document)
        return std::nullopt;
    return convert(document->root());
}

} // namespace BWJson
