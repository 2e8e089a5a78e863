#pragma once

#include <QByteArray>
#include <QString>

// Reads a file the user chose, dropped or pasted, without trusting it: only a
// regular file is read (a FIFO, device or folder is refused without a read,
// so nothing can hang), and no more than `budget` bytes are ever held, even
// when the file grows while it is read.
struct CaptureFileRead {
    enum class Status { read, unreadable, tooLarge };

    Status status = Status::unreadable;
    QByteArray data; // when read

    static CaptureFileRead read(const QString& path, qint64 budget);
};
