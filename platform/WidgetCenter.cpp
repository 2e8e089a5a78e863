#include "platform/WidgetCenter.h"

#include <QDBusMessage>

namespace platform {

WidgetCenter::WidgetCenter(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

std::shared_ptr<WidgetCenter> WidgetCenter::shared()
{
    static const std::shared_ptr<WidgetCenter> center = std::make_shared<WidgetCenter>();
    return center;
}

void WidgetCenter::reloadAllTimelines()
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(hostService, hostPath, hostInterface, reloadMethod);
    message.setAutoStartService(false);
    // No reply is awaited, so a missing or hung host costs nothing.
    m_bus.call(message, QDBus::NoBlock);
}

} // namespace platform
