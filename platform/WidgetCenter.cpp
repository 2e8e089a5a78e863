#include "platform/WidgetCenter.h"

#include "platform/dbus/WidgetHostInterface.h"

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
    // A plain message rather than the generated proxy: the proxy would start
    // the host on demand and track its owner, and neither is wanted here.
    QDBusMessage message = QDBusMessage::createMethodCall(
        hostService, hostPath, QString::fromLatin1(WidgetHostInterface::staticInterfaceName()),
        QStringLiteral("ReloadAllTimelines"));
    message.setAutoStartService(false);
    // No reply is awaited, so a missing or hung host costs nothing.
    m_bus.call(message, QDBus::NoBlock);
}

} // namespace platform
