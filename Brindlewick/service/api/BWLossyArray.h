#pragma once

#include "Brindlewick/store/BWJsonDocument.h"

#include <QList>
#include <algorithm>
#include <utility>

namespace BWAPI::Decoding {
// Defined in BWRecordDecoding.h, which every place that decodes includes.
template <class T>
bool decodeValue(const BWJson::Value& value, T& out);
} // namespace BWAPI::Decoding

// A list whose elements may fail on their own: a JSON array is decoded
// element by element, an element that fails to decode as T is dropped, and
// the others keep their order. A value that is not an array fails. At most
// maxElements are kept; the rest of a longer list is left unread.
template <class T>
struct BWLossyArray {
    QList<T> elements;

    // Far above any page the service sends; bounds what a small body can
    // make of many tiny elements.
    static constexpr qsizetype maxElements = 1000;

    static bool decode(const BWJson::Value& json, BWLossyArray& out)
    {
        if (!json.isArray())
            return false;
        out.elements.clear();
        out.elements.reserve(std::min<qsizetype>(json.count(), maxElements));
        for (const BWJson::Value element : json.elements()) {
            if (out.elements.size() == maxElements)
                break;
            T decoded{};
            if (BWAPI::Decoding::decodeValue(element, decoded))
                out.elements.append(std::move(decoded));
        }
        return true;
    }
};
