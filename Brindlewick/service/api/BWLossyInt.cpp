/*
 * Turns a JSON number or string into an optional 64-bit integer, trying an exact reading before a
 * truncated real one.
 */
#include "Brindlewick/service/api/BWLossyInt.h"

#include "Brindlewick/service/api/BWNumberText.h"
#include "Brindlewick/store/BWJsonDocument.h"

bool BWLossyInt::decode(const BWJson::Value& json, BWLossyInt& out)
{
    using namespace BWNumberText;
    // Cleared first, so a reused record keeps no earlier value when nothing below matches.
    out.value.reset();
    if (json.isNumber()) {
        const std::string_view text = json.numberText();
        // The exact reading goes first because a double would round 9007199254740993 to
        // 9007199254740992. A number such as 2.7 falls through and gives 2.
        if (const std::optional<qint64> integer = integerOfJsonNumber(text))
            out.value = integer;
        else if (const std::optional<double> real = doubleOfJsonNumber(text))
            out.value = truncateToInteger(*real);
    } else if (json.isString()) {
        const QByteArray utf8 = json.toUtf8();
        const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
        if (const std::optional<qint64> integer = readInteger(text))
            out.value = integer;
        else if (const std::optional<double> real = readReal(text))
            out.value = truncateToInteger(*real);
    }
    return true;
}
