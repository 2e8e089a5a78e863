#pragma once

#include <QString>

// The names of the notifications posted on platform::NotificationCenter.

// Posted with the new snapshot as its object after every change of the
// current snapshot.
inline const QString BWSnapshotDidChange = QStringLiteral("BWSnapshotDidChange");
