#pragma once

// Small records with one tolerant field each, decoded through the same
// reply decoder as the service's records, so a wrapper is seen exactly as a
// reply field sees it.

#include "Brindlewick/service/api/BWIgnored.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "Brindlewick/service/api/BWLossyInt.h"
#include "Brindlewick/service/api/BWLossyString.h"
#include "Brindlewick/service/api/BWRecordDecoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct IntProbe {
    std::optional<BWLossyInt> value;
};
struct StringProbe {
    std::optional<BWLossyString> value;
};
struct ProbeItem {
    QString id;
    std::optional<QString> name;
};
struct ArrayProbe {
    std::optional<BWLossyArray<ProbeItem>> value;
};
struct IgnoredProbe {
    std::optional<BWLossyArray<BWIgnored>> value;
};

template <>
struct BWAPI::Decoding::Fields<IntProbe> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(IntProbe, value)};
};
template <>
struct BWAPI::Decoding::Fields<StringProbe> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(StringProbe, value)};
};
template <>
struct BWAPI::Decoding::Fields<ProbeItem> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(ProbeItem, id), BWAPI_FIELD(ProbeItem, name)};
};
template <>
struct BWAPI::Decoding::Fields<ArrayProbe> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(ArrayProbe, value)};
};
template <>
struct BWAPI::Decoding::Fields<IgnoredProbe> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(IgnoredProbe, value)};
};

// Decodes {"value": <json>}, or {} when json is empty; nothing when the
// reply fails.
template <class Probe>
std::optional<Probe> decodeProbe(const QByteArray& json)
{
    const QByteArray body = json.isEmpty() ? QByteArray("{}") : "{\"value\": " + json + "}";
    try {
        return BWAPI::decodeReply<Probe>(body);
    } catch (const BWDataError&) {
        return std::nullopt;
    }
}

// "-" for an empty field, "?" for a wrapper without a value, else the value
// (texts in quotes).
inline QString describe(const std::optional<BWLossyInt>& field)
{
    if (!field)
        return QStringLiteral("-");
    return field->value ? QString::number(*field->value) : QStringLiteral("?");
}
inline QString describe(const std::optional<BWLossyString>& field)
{
    if (!field)
        return QStringLiteral("-");
    return field->value ? QLatin1Char('"') + *field->value + QLatin1Char('"') : QStringLiteral("?");
}
