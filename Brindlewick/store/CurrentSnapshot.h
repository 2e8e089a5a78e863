#pragma once

#include "Brindlewick/store/BWDataSource.h"
#include "Brindlewick/store/BWNotificationNames.h"
#include "Brindlewick/store/BWSnapshot.h"

#include <QString>
#include <memory>

// The main application's day in memory. Main thread only.

// Every change of currentSnapshot posts BWSnapshotDidChange.

// The current snapshot; read from the snapshot file on first use, the
// placeholder when the file gives nothing.
const BWSnapshot& currentSnapshot();

// Every writer's three steps: make it current, write the file, post the change.
void publishSnapshot(const BWSnapshot& snapshot);

// The data source the glance uses; set once at launch.
BWDataSource* sharedDataSource();
void setSharedDataSource(std::shared_ptr<BWDataSource> dataSource);
