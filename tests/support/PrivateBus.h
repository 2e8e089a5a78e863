#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

// A D-Bus daemon of the test's own, so that a test can own any name and send
// any signal without touching the machine's buses. It starts no service on
// demand: a name is owned only by what the test runs. Connections made through
// connect() are closed when the bus goes away.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

    // A new connection to this bus, named uniquely within the process.
    QDBusConnection connect();

private:
    static inline int s_counter = 0;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
