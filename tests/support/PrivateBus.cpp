/*
 * Starts a dbus-daemon child process, takes the address it prints and opens named connections to
 * it, which the destructor closes before it stops the daemon.
 */
#include "support/PrivateBus.h"

PrivateBus::PrivateBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=" BW_TEST_BUS_CONFIG),
                                                   QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(5000))
        return;
    // The address may come in pieces, so reading goes on to the line's end; with no output at all,
    // isRunning() stays false.
    QByteArray line;
    while (!line.contains('\n') && m_daemon.waitForReadyRead(5000))
        line += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(line).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect()
{
    const QString name = QStringLiteral("private-bus-%1").arg(++s_counter);
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}
