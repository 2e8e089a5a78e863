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
        // A backend that does not know yet says nothing against the network.
        Q_EMIT pathChanged(reachability == QNetworkInformation::Reachability::Online
                           || reachability == QNetworkInformation::Reachability::Unknown);
    }
};

} // namespace

std::unique_ptr<NetworkMonitor> NetworkMonitor::system()
{
    return std::make_unique<SystemNetworkMonitor>();
}
