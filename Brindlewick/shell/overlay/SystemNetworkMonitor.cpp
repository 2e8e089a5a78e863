#include "Brindlewick/shell/overlay/NetworkMonitor.h"

#include <QNetworkInformation>
#include <QTimer>

namespace {

class SystemNetworkMonitor : public NetworkMonitor {
public:
    void start() override
    {
        QNetworkInformation* information = nullptr;
        if (QNetworkInformation::loadDefaultBackend())
            information = QNetworkInformation::instance();
        if (!information || !information->supports(QNetworkInformation::Feature::Reachability)) {
            QTimer::singleShot(0, this, [this] { Q_EMIT pathChanged(true); });
            return;
        }
        connect(information, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) { report(reachability); });
        // The backend tells only of changes: the state at start is read once.
        QTimer::singleShot(0, this, [this, information] { report(information->reachability()); });
    }

private:
    void report(QNetworkInformation::Reachability reachability)
    {
        Q_EMIT pathChanged(NetworkMonitor::isSatisfied(reachability));
    }
};

} // namespace

bool NetworkMonitor::isSatisfied(QNetworkInformation::Reachability reachability)
{
    // Only a machine without any network is known to be offline. With the
    // local network or a site alone, the service may still answer (on the
    // loopback or the LAN): the load's own result decides. A backend that
    // does not know yet says nothing against the network.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

std::unique_ptr<NetworkMonitor> NetworkMonitor::system()
{
    return std::make_unique<SystemNetworkMonitor>();
}
