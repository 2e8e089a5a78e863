/*
 * Broadcasts the badge count to docks as a D-Bus signal.
 */
#include "Brindlewick/shell/dock/LauncherEntry.h"

#include <QDBusMessage>
#include <QVariantMap>

LauncherEntry::LauncherEntry(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

bool LauncherEntry::update(qint64 count, bool visible)
{
    if (!m_bus.isConnected())
        return false;
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), count);
    properties.insert(QStringLiteral("count-visible"), visible);
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, interfaceName, QStringLiteral("Update"));
    // The application's URI must precede the property map. A true result means the signal was
    // queued, not that a dock received it.
    signal << appUri << properties;
    return m_bus.send(signal);
}
