#pragma once

#include <QHashFunctions>

namespace BWJson {
class Value;
}

// A value whose contents are not read: accepts any JSON value, null
// included, and keeps nothing. A BWLossyArray of it counts an array's
// elements.
struct BWIgnored {
    bool operator==(const BWIgnored&) const = default;

    static bool decode(const BWJson::Value&, BWIgnored&) { return true; }
};

inline size_t qHash(const BWIgnored&, size_t seed = 0) noexcept
{
    return seed;
}
