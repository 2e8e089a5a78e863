/*
 * Keeps a JSON string as it is and turns a number into text, with whole numbers tried first.
 */
#include "Brindlewick/service/api/BWLossyString.h"

#include "Brindlewick/service/api/BWNumberText.h"
#include "Brindlewick/store/BWJsonDocument.h"

bool BWLossyString::decode(const BWJson::Value& json, BWLossyString& out)
{
    using namespace BWNumberText;
    out.value.reset();
    if (json.isString()) {
        out.value = json.toString();
    } else if (json.isNumber()) {
        const std::string_view text = json.numberText();
        // Both 5.0 and 5e0 give "5", while 2.5 takes the second branch. A number too large for a
        // double, such as 1e400, gives no value.
        if (const std::optional<qint64> integer = integerOfJsonNumber(text))
            out.value = QString::number(*integer);
        else if (const std::optional<double> real = doubleOfJsonNumber(text))
            out.value = shortestText(*real);
    }
    return true;
}
