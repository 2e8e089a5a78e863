#include "Brindlewick/app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray Acknowledgement("ok\n");
constexpr int ConnectTimeoutMs = 1000;
constexpr int AnswerTimeoutMs = 3000;
constexpr int RetryIntervalMs = 100;

// A system call again for as long as a signal interrupts it.
template<typename Call>
auto retryOnInterrupt(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

void setTimeout(int fd, int option, int ms)
{
    const timeval timeout{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, option, &timeout, sizeof timeout);
}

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

SingleInstance::~SingleInstance()
{
    // Stop listening before the claim goes, so that nobody who takes the
    // claim next finds this process still answering.
    delete m_server;
    m_server = nullptr;
    if (m_lock >= 0)
        ::close(m_lock); // closing the only descriptor releases the lock
}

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
    const Claim claimed = handOver(request);
    if (claimed != Claim::Primary)
        return claimed;
    return listenHoldingLock() ? Claim::Primary : Claim::Failed;
}

SingleInstance::Claim SingleInstance::handOver(const LaunchRequest& request)
{
    if (m_socketPath.isEmpty())
        return Claim::Failed;
    const QDeadlineTimer startup(StartupWaitMs);
    for (;;) {
        switch (takeLock()) {
        case Lock::Taken:
            return Claim::Primary;
        case Lock::Unavailable:
            return forward(request) ? Claim::Forwarded : Claim::Failed;
        case Lock::HeldElsewhere:
            break;
        }
        switch (deliver(request)) {
        case Delivery::Taken:
            return Claim::Forwarded;
        case Delivery::Unanswered:
            return Claim::Unanswered;
        case Delivery::NoListener:
            break;
        }
        // The instance that holds the claim may not listen yet, or may have
        // just ended: ask again, for the claim first.
        if (startup.hasExpired())
            return Claim::Unanswered;
        QThread::msleep(RetryIntervalMs);
    }
}

bool SingleInstance::forward(const LaunchRequest& request)
{
    return deliver(request) == Delivery::Taken;
}

SingleInstance::Delivery SingleInstance::deliver(const LaunchRequest& request)
{
    // Plain socket calls, with the kernel's timeouts: no event loop needed.
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return Delivery::NoListener;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Delivery::NoListener;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    // A listener whose queue is full keeps a connect waiting up to the send
    // timeout; nobody listening refuses it at once.
    setTimeout(fd, SO_SNDTIMEO, ConnectTimeoutMs);
    if (retryOnInterrupt([&] { return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address); })
        != 0)
        return Delivery::NoListener;
    setTimeout(fd, SO_SNDTIMEO, AnswerTimeoutMs);
    setTimeout(fd, SO_RCVTIMEO, AnswerTimeoutMs);
    const QByteArray line = request.encode();
    for (qsizetype sent = 0; sent < line.size();) {
        // No SIGPIPE from an instance that closed the connection.
        const ssize_t written = retryOnInterrupt(
            [&] { return ::send(fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL); });
        if (written <= 0)
            return Delivery::Unanswered;
        sent += written;
    }
    QByteArray answer;
    while (answer.size() < Acknowledgement.size()) {
        char bytes[8];
        const ssize_t read =
            retryOnInterrupt([&] { return ::recv(fd, bytes, size_t(Acknowledgement.size() - answer.size()), 0); });
        if (read <= 0)
            break;
        answer.append(bytes, read);
    }
    return answer == Acknowledgement ? Delivery::Taken : Delivery::Unanswered;
}

SingleInstance::Lock SingleInstance::takeLock()
{
    if (m_lock >= 0)
        return Lock::Taken;
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Lock::Unavailable;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Unavailable;
    }
    m_lock = fd;
    return Lock::Taken;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    if (takeLock() != Lock::Taken)
        return false;
    return listenHoldingLock();
}

bool SingleInstance::listenHoldingLock()
{
    if (m_server)
        return true;
    // With the claim held, a socket file at the path is one that an instance
    // left behind.
    QLocalServer::removeServer(m_socketPath);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        delete server;
        return false;
    }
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
        connect(socket, &QObject::destroyed, this, [this] { --m_clients; });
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
