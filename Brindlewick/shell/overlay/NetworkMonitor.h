#pragma once

#include <QObject>
#include <memory>

// Whether the machine has a usable network path. Reports arrive on the main
// thread: the first one soon after start(), then one at every change.
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;

    // The desktop's reachability (QNetworkInformation): "online" counts as
    // satisfied. Where no backend can be loaded no report would ever come,
    // so the first report is made up as satisfied.
    static std::unique_ptr<NetworkMonitor> system();

Q_SIGNALS:
    void pathChanged(bool satisfied);
};
