#include "Brindlewick/app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QByteArray Acknowledgement("ok\n");
constexpr int ConnectTimeoutMs = 1000;
constexpr int AnswerTimeoutMs = 3000;

bool isOwnUser(qintptr descriptor)
{
    struct ucred credentials { };
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return length == sizeof credentials && credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(socketPath)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    // Qt checks that the folder is the user's own and user-only.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("brindlewick.socket"));
}

SingleInstance::Claim SingleInstance::claim(const LaunchRequest& request)
{
    if (m_socketPath.isEmpty())
        return Claim::Failed;
    if (forward(request))
        return Claim::Forwarded;
    if (listen())
        return Claim::Primary;
    // Another launch may have started listening meanwhile.
    if (forward(request))
        return Claim::Forwarded;
    return Claim::Failed;
}

bool SingleInstance::forward(const LaunchRequest& request)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(request.encode());
    if (!socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < Acknowledgement.size() && socket.waitForReadyRead(AnswerTimeoutMs))
        answer += socket.read(Acknowledgement.size() - answer.size());
    return answer == Acknowledgement;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        if (server->serverError() != QAbstractSocket::AddressInUseError) {
            delete server;
            return false;
        }
        // Someone answers there: not ours to take.
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(ConnectTimeoutMs)) {
            delete server;
            return false;
        }
        // A socket left behind by an instance that died.
        QLocalServer::removeServer(m_socketPath);
        if (!server->listen(m_socketPath)) {
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!isOwnUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timeout->start(ClientTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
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
    line.truncate(end + 1);
    const std::optional<LaunchRequest> request = LaunchRequest::decode(line);
    if (!request) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("bw.answered", true);
    socket->write(Acknowledgement);
    socket->disconnectFromServer();
    if (request->link)
        Q_EMIT linkReceived(*request->link, request->activationToken);
    else if (request->dockAction)
        Q_EMIT dockActionRequested(*request->dockAction, request->activationToken);
    else
        Q_EMIT reopenRequested(request->activationToken);
}
