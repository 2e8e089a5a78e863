/*
 * Turns records into text with two templates that call each other. recordDigest() walks the field
 * table of a record and hands each present value to valueText(), which picks the form by type at
 * compile time and goes back to recordDigest() for nested records. Nothing is kept between calls,
 * so equal records give equal texts. The field table of a record must be visible where its digest
 * is used, which is why the Fields headers are included here.
 */
#pragma once

// A compact text of a decoded reply, for comparing whole records in tables:
// "{name=value ...}" listing only the fields that are present, in declaration
// order. Texts in quotes, a wrapper without a value as "?", a list of
// BWIgnored as its count. Written once over the records' field tables.

#include "Brindlewick/service/api/BWAPI.h"
#include "Brindlewick/service/api/BWAPICalendarFields.h"
#include "Brindlewick/service/api/BWAPICapturesFields.h"
#include "Brindlewick/service/api/BWAPIInboxFields.h"
#include "Brindlewick/service/api/BWAPIProfileFields.h"
#include "Brindlewick/service/api/BWAPIRefreshResponseFields.h"
#include "Brindlewick/service/api/BWAPIReviewFields.h"
#include "Brindlewick/service/api/BWAPITasksFields.h"

#include <QStringList>

#include <optional>
#include <tuple>
#include <type_traits>

namespace ReplyDigest {

// Tells any BWLossyArray from other types, whatever its elements are. The specialisation below
// answers true.
template <class T>
struct IsLossyArray : std::false_type {
};
template <class T>
struct IsLossyArray<BWLossyArray<T>> : std::true_type {
};

inline QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// An empty list gives "[]", so it stays distinct from a field that is absent.
inline QString bracketed(const QStringList& items)
{
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Declared ahead because valueText() calls it for nested records, while its definition in turn
// needs valueText().
template <class Record>
QString recordDigest(const Record& record);

// The order of the branches matters: a list of BWIgnored must be caught before the general lossy
// array, which would ask for a digest of each element. A type that no branch names is taken for a
// record, so without a field table it does not compile.
template <class T>
QString valueText(const T& value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return quoted(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_same_v<T, BWLossyInt>) {
        return value.value ? QString::number(*value.value) : QStringLiteral("?");
    } else if constexpr (std::is_same_v<T, BWLossyString>) {
        return value.value ? quoted(*value.value) : QStringLiteral("?");
    } else if constexpr (std::is_same_v<T, QStringList>) {
        QStringList items;
        for (const QString& text : value)
            items << quoted(text);
        return bracketed(items);
    } else if constexpr (std::is_same_v<T, BWLossyArray<BWIgnored>>) {
        return QString::number(value.elements.size());
    } else if constexpr (IsLossyArray<T>::value) {
        QStringList items;
        for (const auto& element : value.elements)
            items << recordDigest(element);
        return bracketed(items);
    } else {
        return recordDigest(value);
    }
}

template <class Record>
QString recordDigest(const Record& record)
{
    QStringList parts;
    // The member pointer is part of the field's type, so the template parameter is deduced from
    // the argument and record.*Member reads the value.
    const auto add = [&]<auto Member>(const BWAPI::Decoding::Field<Member>& field)
    {
        const auto& value = record.*Member;
        // Built from pointer and length, so the name needs no terminating zero.
        const QString name = QString::fromLatin1(field.name.data(), qsizetype(field.name.size()));
        // The type is stripped of const and reference first, as the trait is asked about the plain
        // type. An empty optional adds nothing, while a present wrapper without a value still
        // prints: "{}" against "{value=?}".
        if constexpr (BWAPI::Decoding::OptionalTraits<std::remove_cvref_t<decltype(value)>>::value) {
            if (value)
                parts << name + QLatin1Char('=') + valueText(*value);
        } else {
            parts << name + QLatin1Char('=') + valueText(value);
        }
    };
    // The fold over the comma operator runs from left to right, which keeps the parts in the order
    // of the table.
    std::apply([&](const auto&... field) { (add(field), ...); }, BWAPI::Decoding::Fields<Record>::list);
    return QLatin1Char('{') + parts.join(QLatin1Char(' ')) + QLatin1Char('}');
}

} // namespace ReplyDigest

namespace BWAPI {

// The digest of any reply record, found by argument-dependent lookup.
template <class Record>
QString digest(const Record& record)
{
    return ReplyDigest::recordDigest(record);
}

} // namespace BWAPI
