#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace BWJson {
class Value;
}

// A text field that tolerates numbers: a JSON string gives its text
// unchanged; a number gives its decimal text ("5", "-5", "2.5"; a whole
// number without a fraction, any other the shortest text that reads back as
// the same double); everything else gives no value.
struct BWLossyString {
    std::optional<QString> value;

    bool operator==(const BWLossyString&) const = default;

    // Never fails.
    static bool decode(const BWJson::Value& json, BWLossyString& out);
};

inline size_t qHash(const BWLossyString& lossy, size_t seed = 0) noexcept
{
    return lossy.value ? qHashMulti(seed, true, *lossy.value) : qHashMulti(seed, false);
}
