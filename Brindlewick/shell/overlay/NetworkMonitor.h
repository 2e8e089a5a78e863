#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <memory>

// Whether the machine has a usable network path. Reports arrive on the main
// thread: the first one soon after start(), then one at every change.
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;

    // The desktop's reachability (QNetworkInformation), satisfied as
    // `isSatisfied` says. Where no backend can be loaded no report would
    // ever come, so the first report is made up as satisfied.
    static std::unique_ptr<NetworkMonitor> system();
    // Every reachability but "disconnected": with the local network or a
    // site alone the service may be reachable, which the load then shows.
    static bool isSatisfied(QNetworkInformation::Reachability reachability);

Q_SIGNALS:
    void pathChanged(bool satisfied);
};
