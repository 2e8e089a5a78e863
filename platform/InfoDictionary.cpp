/*
 * Answers settings from a built-in table that tests can override for the process. Lookups by key
 * go through main(), which checks the override under the mutex that the two testing functions also
 * take.
 */
#include "platform/InfoDictionary.h"

#include <QMutex>
#include <optional>

namespace platform {

namespace {
QMutex& overrideMutex()
{
    static QMutex mutex;
    return mutex;
}
std::optional<QVariantMap>& overrideTable()
{
    // Being optional keeps an empty override, which hides the built-in values, apart from having
    // none.
    static std::optional<QVariantMap> table;
    return table;
}
} // namespace

QVariantMap InfoDictionary::main()
{
    {
        QMutexLocker lock(&overrideMutex());
        if (overrideTable())
            return *overrideTable();
    }
    static const QVariantMap table = builtIn();
    return table;
}

QVariant InfoDictionary::value(const QString& key)
{
    return main().value(key);
}

std::optional<QString> InfoDictionary::string(const QString& key)
{
    // A missing key gives an invalid QVariant, which fails the type test like a number does.
    const QVariant found = value(key);
    if (found.typeId() != QMetaType::QString)
        return std::nullopt;
    return found.toString();
}

void InfoDictionary::setMainForTesting(const QVariantMap& values)
{
    QMutexLocker lock(&overrideMutex());
    overrideTable() = values;
}

void InfoDictionary::resetForTesting()
{
    QMutexLocker lock(&overrideMutex());
    overrideTable().reset();
}

} // namespace platform
