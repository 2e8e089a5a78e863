#pragma once

#include <QDBusConnection>
#include <QObject>

namespace platform {

// Tells when the machine has woken from sleep: logind announces
// PrepareForSleep(true) before suspending and PrepareForSleep(false) after
// resuming, on the system bus. Only a signal sent by the owner of the name
// "org.freedesktop.login1" counts, so another client on the bus cannot fake a
// wake. Without a system bus (some containers) the observer stays silent.
// Lives on the main thread.
class WakeObserver : public QObject {
    Q_OBJECT
public:
    static inline const QString loginService = QStringLiteral("org.freedesktop.login1");
    static inline const QString loginPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString loginInterface = QStringLiteral("org.freedesktop.login1.Manager");

    // Observes on `bus`; tests pass a connection to a private bus.
    explicit WakeObserver(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // For tests: whether the observer is listening (false without a bus).
    bool isObserving() const { return m_observing; }

Q_SIGNALS:
    // The machine has just resumed.
    void didWake();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_observing = false;
};

} // namespace platform
