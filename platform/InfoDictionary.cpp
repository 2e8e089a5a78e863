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
