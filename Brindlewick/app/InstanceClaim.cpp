/*
 * Decides whether this process becomes the running instance or passes its request to the one that
 * is. handOver alternates between trying the lock and sending the request until one succeeds, an
 * instance fails to take the request or the time runs out. The descriptor in m_lock stands for the
 * claim: takeLock fills it, release gives it away and the destructor closes it.
 */
#include "Brindlewick/app/InstanceClaim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int RetryIntervalMs = 100;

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
        // The lock is tried first in each round, so if its holder ends during the wait, this
        // launch can become primary itself.
        switch (takeLock()) {
        case Lock::Taken:
            return Result::Primary;
        case Lock::Unavailable:
            // Without a usable lock this launch cannot become primary, but an instance may still
            // be listening, so it is asked once.
            return forward(request) ? Result::Forwarded : Result::Failed;
        case Lock::HeldElsewhere:
            break;
        }
        switch (deliver(request)) {
        case HandOver::Delivery::Taken:
            return Result::Forwarded;
        case HandOver::Delivery::Refused:
        case HandOver::Delivery::Unanswered:
            return Result::Unanswered;
        case HandOver::Delivery::NoListener:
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
    return deliver(request) == HandOver::Delivery::Taken;
}

bool InstanceClaim::take()
{
    return takeLock() == Lock::Taken;
}

int InstanceClaim::release()
{
    // Leaves -1 behind, so the destructor does not close a descriptor that now belongs to the
    // caller.
    return std::exchange(m_lock, -1);
}

HandOver::Delivery InstanceClaim::deliver(const LaunchRequest& request)
{
    // Kept in a variable because the string_view passed on points into its bytes.
    const QByteArray line = request.encode();
    return HandOver::deliver(QFile::encodeName(m_socketPath).toStdString(),
                             std::string_view(line.constData(), size_t(line.size())));
}

InstanceClaim::Lock InstanceClaim::takeLock()
{
    if (m_lock >= 0)
        return Lock::Taken;
    // The file stays in place afterwards: the flock is the claim, not the file's existence.
    // Close-on-exec keeps programs started later from inheriting the descriptor and with it the
    // lock.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Lock::Unavailable;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Unavailable;
    }
    m_lock = fd;
    return Lock::Taken;
}
