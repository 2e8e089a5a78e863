/*
 * Makes this process the one that serves requests, or passes its request to the one that already
 * does. The claim must be held before the socket path is touched; only then is the old socket file
 * replaced and a server set up. From there the event loop drives everything: accept() vets each
 * client and bounds its time, readFrom() gathers its single line, and a decoded request leaves as
 * one of three signals.
 */
#include "Brindlewick/app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool isOwnUser(qintptr descriptor)
{
    struct ucred credentials { };
    socklen_t length = sizeof credentials;
    // The kernel reports the uid of the connecting process, so nothing the client sends can
    // influence the check. A failed query counts as a foreign user.
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return length == sizeof credentials && credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_claim(socketPath)
{
}

SingleInstance::SingleInstance(const QString& socketPath, int claimedLock, QObject* parent)
    : QObject(parent)
    , m_claim(socketPath, claimedLock)
{
}

SingleInstance::~SingleInstance()
{
    // Stop listening before the claim goes (with m_claim), so that nobody
    // who takes the claim next finds this process still answering.
    delete m_server;
    m_server = nullptr;
}

SingleInstance::Claim SingleInstance::claim(const LaunchRequest& request)
{
    const Claim claimed = m_claim.handOver(request);
    if (claimed != Claim::Primary)
        return claimed;
    // Holding the claim without a working socket is reported as Failed, since later launches could
    // not reach this process.
    return listenHoldingClaim() ? Claim::Primary : Claim::Failed;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    // The claim comes first because listenHoldingClaim() deletes whatever socket file is at the
    // path; without it, a running instance could lose its socket.
    if (!m_claim.take())
        return false;
    return listenHoldingClaim();
}

bool SingleInstance::listenHoldingClaim()
{
    if (m_server)
        return true;
    // With the claim held, a socket file at the path is one that an instance
    // left behind.
    QLocalServer::removeServer(m_claim.socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_claim.socketPath())) {
        delete server;
        return false;
    }
    // Set only once listening has succeeded, so a non-null m_server means the socket is being
    // served.
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Past the cap a client is closed at once: descriptors never pile up.
        if (m_clients >= MaxClients || !isOwnUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_clients;
        // Counted down when the socket object is deleted. Both the timeout and a disconnect lead
        // to deleteLater, so each counted client gives its place back once.
        connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Started once and never extended: a client that sends a byte every second is still cut
        // off after 3000 ms.
        timeout->start(ClientTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Data that arrived before readyRead was connected would not be announced again.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
    // One request per connection: anything after the answered line is drained and dropped.
    if (socket->property("bw.answered").toBool()) {
        socket->readAll();
        return;
    }
    // Never more than one line's worth: the rest stays in the socket.
    const qint64 buffered = socket->property("bw.buffer").toByteArray().size();
    QByteArray line = socket->property("bw.buffer").toByteArray()
        + socket->read(LaunchRequest::MaxLineLength - buffered);
    const qsizetype end = line.indexOf('\n');
    if (end < 0) {
        if (line.size() >= LaunchRequest::MaxLineLength) {
            socket->abort();
            socket->deleteLater();
        } else
            socket->setProperty("bw.buffer", line);
        return;
    }
    // Keeps the newline and drops what follows: "ab\ncd" has its newline at index 2 and is cut to
    // 3 bytes, "ab\n".
    line.truncate(end + 1);
    const std::optional<LaunchRequest> request = LaunchRequest::decode(line);
    if (!request) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("bw.answered", true);
    // Written before the request is acted on, so it confirms that the request was accepted, not
    // that it was carried out.
    socket->write(InstanceClaim::Acknowledgement);
    socket->disconnectFromServer();
    if (request->link)
        Q_EMIT linkReceived(*request->link, request->activationToken);
    else if (request->dockAction)
        Q_EMIT dockActionRequested(*request->dockAction, request->activationToken);
    else
        Q_EMIT reopenRequested(request->activationToken);
}
