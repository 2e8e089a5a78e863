/*
 * Turns logind's sleep announcements into a wake signal: the constructor subscribes if the bus is
 * connected, and the slot ignores the announcement made before suspending.
 */
#include "platform/WakeObserver.h"

namespace platform {

WakeObserver::WakeObserver(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_observing = m_bus.connect(loginService, loginPath, loginInterface, QStringLiteral("PrepareForSleep"), this,
                                SLOT(prepareForSleep(bool)));
}

void WakeObserver::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        Q_EMIT didWake();
}

} // namespace platform
