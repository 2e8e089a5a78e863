#pragma once

#include "Brindlewick/store/BWSnapshot.h"

#include <QByteArray>
#include <QString>
#include <optional>

// "snapshot.json", the day shared by both deliverables.

// The largest file either side takes: a day's snapshot is a few kilobytes,
// and anything past this limit is neither written nor read.
inline constexpr qint64 MaximumSnapshotFileSize = 8 * 1024 * 1024;

// The value of "BWAppGroupID" when it is text.
std::optional<QString> appGroupID();

// Where the file lives: in the app group's container, else in a "Brindlewick"
// folder of Application Support (created when missing). Worked out afresh on
// every call.
QString snapshotFileURL();

// An advisory lock (flock) on "snapshot.json.lock" beside the snapshot file,
// held for the life of the object. Every writer of the file takes it, so a
// read-modify-write under the lock never overwrites a newer snapshot with one
// made from an older read. Waits while another process holds it. A lock file
// that cannot be opened leaves the object unlocked, which only loses the
// guarantee, never the write.
class SnapshotFileLock {
public:
    explicit SnapshotFileLock(const QString& snapshotPath = snapshotFileURL());
    ~SnapshotFileLock();
    SnapshotFileLock(const SnapshotFileLock&) = delete;
    SnapshotFileLock& operator=(const SnapshotFileLock&) = delete;

    bool isLocked() const { return m_fd >= 0; }
    const QString& snapshotPath() const { return m_snapshotPath; }

private:
    QString m_snapshotPath;
    int m_fd = -1;
};

// Writes the snapshot atomically (user-only file) under the file's lock.
// Failures are silent: the old file stays. A snapshot whose file would pass
// MaximumSnapshotFileSize is not written.
void saveSnapshot(const BWSnapshot& snapshot);

// The write of saveSnapshot for a caller that already holds the lock (a
// flock is not re-entrant: taking it twice in one process would wait forever).
void saveSnapshot(const BWSnapshot& snapshot, const SnapshotFileLock& heldLock);

// The snapshot in the file at `path`, or nothing when it is missing or
// unreadable in any part. Only a regular file is read, and only up to
// MaximumSnapshotFileSize: whatever else stands at the path (a FIFO, a
// device, a file past the limit) reads as nothing, at once, without blocking.
std::optional<BWSnapshot> readSnapshot(const QString& path);

// The file's JSON form.
QByteArray encodeSnapshot(const BWSnapshot& snapshot);
std::optional<BWSnapshot> decodeSnapshot(const QByteArray& json);
