#include "Brindlewick/app/InstanceClaim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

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

} // namespace

InstanceClaim::InstanceClaim(const QString& socketPath)
    : m_socketPath(socketPath)
{
}

InstanceClaim::InstanceClaim(const QString& socketPath, int lock)
    : m_socketPath(socketPath)
    , m_lock(lock < 0 ? -1 : lock)
{
}

InstanceClaim::~InstanceClaim()
{
    if (m_lock >= 0)
        ::close(m_lock); // closing the only descriptor releases the lock
}

QString InstanceClaim::defaultSocketPath()
{
    // Qt checks that the folder is the user's own and user-only.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("brindlewick.socket"));
}

InstanceClaim::Result InstanceClaim::handOver(const LaunchRequest& request)
{
    if (m_socketPath.isEmpty())
        return Result::Failed;
    const QDeadlineTimer startup(StartupWaitMs);
    for (;;) {
        switch (takeLock()) {
        case Lock::Taken:
            return Result::Primary;
        case Lock::Unavailable:
            return forward(request) ? Result::Forwarded : Result::Failed;
        case Lock::HeldElsewhere:
            break;
        }
        switch (deliver(request)) {
        case Delivery::Taken:
            return Result::Forwarded;
        case Delivery::Unanswered:
            return Result::Unanswered;
        case Delivery::NoListener:
            break;
        }
        // The instance that holds the claim may not listen yet, or may have
        // just ended: ask again, for the claim first.
        if (startup.hasExpired())
            return Result::Unanswered;
        QThread::msleep(RetryIntervalMs);
    }
}

bool InstanceClaim::forward(const LaunchRequest& request)
{
    return deliver(request) == Delivery::Taken;
}

bool InstanceClaim::take()
{
    return takeLock() == Lock::Taken;
}

int InstanceClaim::release()
{
    return std::exchange(m_lock, -1);
}

InstanceClaim::Delivery InstanceClaim::deliver(const LaunchRequest& request)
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
    const QByteArray expected(Acknowledgement);
    while (answer.size() < expected.size()) {
        char bytes[8];
        const ssize_t read =
            retryOnInterrupt([&] { return ::recv(fd, bytes, size_t(expected.size() - answer.size()), 0); });
        if (read <= 0)
            break;
        answer.append(bytes, read);
    }
    return answer == expected ? Delivery::Taken : Delivery::Unanswered;
}

InstanceClaim::Lock InstanceClaim::takeLock()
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
