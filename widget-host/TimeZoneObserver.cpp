/*
 * Turns a D-Bus property change into timeZoneChanged(). The signal is emitted after tzset(), so
 * receivers that compute local time already get the new zone.
 */
#include "widget-host/TimeZoneObserver.h"

#include <ctime>

namespace host {

TimeZoneObserver::TimeZoneObserver(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Leaves m_observing false, which isObserving() reports.
    if (!m_bus.isConnected())
        return;
    m_observing = m_bus.connect(timedateService, timedatePath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), this,
                                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void TimeZoneObserver::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated)
{
    if (interface != QLatin1String("org.freedesktop.timedate1"))
        return;
    const QString property = QStringLiteral("Timezone");
    // A service may send the new value or only name the property as invalidated; either counts.
    if (!changed.contains(property) && !invalidated.contains(property))
        return;
    ::tzset(); // the C library caches the zone it read at start
    Q_EMIT timeZoneChanged();
}

} // namespace host
