/*
 * Loads a regular file into memory under a byte budget and reports failure as a status instead of
 * throwing. The file is opened first and checked through its descriptor, then read in chunks until
 * its end or until one byte too many turns up.
 */
#include "Brindlewick/capture/models/CaptureFileRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every return path; copying is off because two owners would close the
// same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

CaptureFileRead result(CaptureFileRead::Status status, QByteArray data = {})
{
    CaptureFileRead read;
    read.status = status;
    read.data = std::move(data);
    return read;
}

} // namespace

CaptureFileRead CaptureFileRead::read(const QString& path, qint64 budget)
{
    // Non-blocking open: opening a FIFO for reading would otherwise wait for
    // a writer that may never come.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return result(Status::unreadable);
    struct stat status { };
    // Checks the opened file, not the path, so a swap of the path in between cannot change what is
    // read.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return result(Status::unreadable);
    if (status.st_size > budget)
        return result(Status::tooLarge);

    // The size may change between the check and the read: read until the
    // end, but never past the budget.
    QByteArray data;
    data.reserve(static_cast<qsizetype>(status.st_size));
    constexpr qsizetype chunk = 64 * 1024;
    for (;;) {
        const qsizetype room = budget - data.size();
        // Asks for one byte more than fits, to tell "exactly full" from "too large". With a budget
        // of 100 and 100 bytes held, room is 0 and one byte is requested: getting none is a
        // complete read, getting one is tooLarge.
        const qsizetype want = std::min<qsizetype>(chunk, room + 1);
        const qsizetype before = data.size();
        data.resize(before + want);
        const ssize_t got = ::read(file.get(), data.data() + before, static_cast<size_t>(want));
        if (got < 0) {
            if (errno == EINTR) {
                // Interrupted before any data came: take back the space added for this chunk and
                // try again.
                data.resize(before);
                continue;
            }
            return result(Status::unreadable);
        }
        data.resize(before + got);
        if (data.size() > budget)
            return result(Status::tooLarge);
        if (got == 0)
            return result(Status::read, std::move(data));
    }
}
