#pragma once

#include <QHashFunctions>
#include <QtGlobal>
#include <optional>

namespace BWJson {
class Value;
}

// An integer field that tolerates odd values: one unusable value costs that
// value, not the reply. Reads a JSON number that is a whole number in the
// 64-bit range exactly, any other number truncated toward zero, a text of
// digits with an optional sign, or a text that reads as a real number in the
// "C" locale (truncated); everything else, and reals outside the 64-bit range,
// give no value.
struct BWLossyInt {
    std::optional<qint64> value;

    bool operator==(const BWLossyInt&) const = default;

    // Never fails.
    static bool decode(const BWJson::Value& json, BWLossyInt& out);
};

inline size_t qHash(const BWLossyInt& lossy, size_t seed = 0) noexcept
{
    return lossy.value ? qHashMulti(seed, true, *lossy.value) : qHashMulti(seed, false);
}
