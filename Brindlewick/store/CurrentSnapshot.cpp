/*
 * Keeps the day's snapshot and the data source in function-local statics, created on first use;
 * the snapshot file is read at that moment and not again here.
 */
#include "Brindlewick/store/CurrentSnapshot.h"

#include "Brindlewick/store/SnapshotFile.h"
#include "platform/NotificationCenter.h"

#include <QVariant>

namespace {

BWSnapshot& storage()
{
    static BWSnapshot snapshot = readSnapshot(snapshotFileURL()).value_or(placeholderSnapshot());
    return snapshot;
}

std::shared_ptr<BWDataSource>& dataSourceSlot()
{
    static std::shared_ptr<BWDataSource> slot;
    return slot;
}

} // namespace

const BWSnapshot& currentSnapshot()
{
    return storage();
}

void publishSnapshot(const BWSnapshot& snapshot)
{
    // Stored before the post, so an observer that asks currentSnapshot() gets the new day.
    storage() = snapshot;
    saveSnapshot(snapshot);
    platform::NotificationCenter::defaultCenter().post(BWSnapshotDidChange, QVariant::fromValue(snapshot));
}

BWDataSource* sharedDataSource()
{
    // The slot keeps ownership of what this points to; the pointer is null until a source is set.
    return dataSourceSlot().get();
}

void setSharedDataSource(std::shared_ptr<BWDataSource> dataSource)
{
    dataSourceSlot() = std::move(dataSource);
}
