/*
 * Puts the reload request on the bus and hands it to the timelines, holding the object path and
 * the service name from a successful registerOnBus() until destruction.
 */
#include "widget-host/WidgetHostService.h"

#include "platform/WidgetCenter.h"
#include "platform/dbus/WidgetHostAdaptor.h"
#include "widget-host/WidgetTimelines.h"

namespace host {

WidgetHostService::WidgetHostService(WidgetTimelines* timelines, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_timelines(timelines)
    , m_bus(std::move(bus))
{
    // Owned by this object as its child, which is where ExportAdaptors looks for adaptors.
    new ::WidgetHostAdaptor(this);
}

WidgetHostService::~WidgetHostService()
{
    if (m_registered) {
        m_bus.unregisterObject(platform::WidgetCenter::hostPath);
        m_bus.unregisterService(platform::WidgetCenter::hostService);
    }
}

bool WidgetHostService::registerOnBus()
{
    if (!m_bus.isConnected())
        return false;
    // Only the adaptor's interface is exported: no slot or property of this
    // object is reachable from the bus.
    if (!m_bus.registerObject(platform::WidgetCenter::hostPath, this, QDBusConnection::ExportAdaptors))
        return false;
    // The name comes last, so a caller that sees it finds the object in place; when it is refused,
    // the path is given back.
    if (!m_bus.registerService(platform::WidgetCenter::hostService)) {
        m_bus.unregisterObject(platform::WidgetCenter::hostPath);
        return false;
    }
    m_registered = true;
    return true;
}

void WidgetHostService::ReloadAllTimelines()
{
    m_timelines->requestReloadAll();
}

} // namespace host
