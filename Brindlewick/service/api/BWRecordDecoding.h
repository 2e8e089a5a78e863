#pragma once

// How records are decoded. Included only where decoding rules are written
// (next to each record's field table) and by code that decodes records of
// its own; users of the reply records need only BWDecodeReply.h.

#include "Brindlewick/service/api/BWDecodeReply.h"
#include "Brindlewick/service/api/BWSnakeCase.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWJsonDocument.h"

#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace BWAPI::Decoding {

template <class T>
struct OptionalTraits : std::false_type {
};
template <class T>
struct OptionalTraits<std::optional<T>> : std::true_type {
    using Value = T;
};

template <class M>
struct MemberTraits;
template <class R, class T>
struct MemberTraits<T R::*> {
    using Type = T;
};

// One field of a record: the member it fills and its name. A member of type
// std::optional<X> is an optional field; any other member is required.
template <auto Member>
struct Field {
    std::string_view name;
    using Type = typename MemberTraits<decltype(Member)>::Type;
};

template <auto Member>
constexpr Field<Member> field(std::string_view name)
{
    return Field<Member>{name};
}

// The field of a record, named like its member.
#define BWAPI_FIELD(Record, member) ::BWAPI::Decoding::field<&Record::member>(#member)

// The decoding rules of a record: specialise with
//   static constexpr auto list = std::tuple{BWAPI_FIELD(R, a), BWAPI_FIELD(R, b), ...};
// listing every field in declaration order.
template <class Record>
struct Fields;

template <class T>
bool decodeValue(const BWJson::Value& value, T& out);

template <auto Member, class Record>
bool decodeField(const Field<Member>&, const std::optional<BWJson::Value>& slot, Record& record)
{
    using T = typename Field<Member>::Type;
    auto& target = record.*Member;
    const bool absent = !slot || slot->isNull();
    if constexpr (OptionalTraits<T>::value) {
        if (absent)
            return true; // stays empty
        target.emplace();
        return decodeValue(*slot, *target);
    } else {
        return !absent && decodeValue(*slot, target);
    }
}

template <class Record>
bool decodeRecord(const BWJson::Value& value, Record& out)
{
    if (!value.isObject())
        return false;
    constexpr auto& fields = Fields<Record>::list;
    constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    static constexpr std::array<std::string_view, count> names =
        std::apply([](const auto&... f) { return std::array<std::string_view, count>{f.name...}; }, fields);

    // When two keys convert to the same field name, the later one in the
    // object wins and the earlier one is not looked at, as with repeated
    // keys in most JSON readers.
    std::array<std::optional<BWJson::Value>, count> slots;
    for (const BWJson::Member& member : value.members()) {
        const int index = matchFieldName(member.key, names.data(), int(count));
        if (index >= 0)
            slots[std::size_t(index)] = member.value;
    }
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return (decodeField(std::get<I>(fields), slots[I], out) && ...);
    }
    (std::make_index_sequence<count>{});
}

// Decodes one JSON value as T: texts, booleans and lists of texts strictly;
// types with a static decode(value, out) (the tolerant wrappers) by it; every
// other type as a record by its Fields.
template <class T>
bool decodeValue(const BWJson::Value& value, T& out)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.isBool())
            return false;
        out = value.toBool();
        return true;
    } else if constexpr (std::is_same_v<T, QStringList>) {
        if (!value.isArray())
            return false;
        out.reserve(value.count());
        for (const BWJson::Value element : value.elements()) {
            if (!element.isString())
                return false;
            out.append(element.toString());
        }
        return true;
    } else if constexpr (requires { T::decode(value, out); }) {
        return T::decode(value, out);
    } else {
        return decodeRecord(value, out);
    }
}

} // namespace BWAPI::Decoding

namespace BWAPI {

template <class T>
T decodeReply(const QByteArray& body)
{
    try {
        const std::optional<BWJson::Document> document = BWJson::Document::parse(body);
        T record{};
        if (document && Decoding::decodeValue(document->root(), record))
            return record;
    } catch (const std::exception&) {
        // Whatever went wrong (memory included) is reported as undecodable.
    }
    throw BWDataError::decoding();
}

} // namespace BWAPI
