#pragma once

#include "Brindlewick/store/BWSnapshot.h"

#include <QByteArray>
#include <QString>
#include <optional>

// "snapshot.json", the day shared by both deliverables.

// The value of "BWAppGroupID" when it is text.
std::optional<QString> appGroupID();

// Where the file lives: in the app group's container, else in a "Brindlewick"
// folder of Application Support (created when missing). Worked out afresh on
// every call.
QString snapshotFileURL();

// Writes the snapshot atomically (user-only file). Failures are silent: the
// old file stays.
void saveSnapshot(const BWSnapshot& snapshot);

// The snapshot in the file at `path`, or nothing when it is missing or
// unreadable in any part.
std::optional<BWSnapshot> readSnapshot(const QString& path);

// The file's JSON form.
QByteArray encodeSnapshot(const BWSnapshot& snapshot);
std::optional<BWSnapshot> decodeSnapshot(const QByteArray& json);
