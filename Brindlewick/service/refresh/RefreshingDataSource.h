#pragma once

#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/store/BWDataSource.h"

#include <QPointer>
#include <memory>

// The data source the application's views use: every operation goes to the
// client, snapshots come through the refresher (so that a snapshot fetched
// for one view is published to all), and every change is followed by a forced
// "mutation" refresh, whether it succeeded or not, so that the menu bar, the
// glance and the widgets follow it at once.
class RefreshingDataSource : public BWDataSource {
public:
    RefreshingDataSource(std::shared_ptr<BWDataSource> api, QPointer<SnapshotRefresher> refresher);

    const std::shared_ptr<BWDataSource> api;
    // Gone with the refresher: snapshots then come from the client unpublished
    // and changes refresh nothing.
    const QPointer<SnapshotRefresher> refresher;

    QCoro::Task<BWSnapshot> fetchSnapshot(std::stop_token stop = {}) override;
    QCoro::Task<> setTaskCompleted(QString taskID, bool completed, std::stop_token stop = {}) override;
    QCoro::Task<> approve(BWApproval approval, std::stop_token stop = {}) override;
    QCoro::Task<> reject(BWApproval approval, std::stop_token stop = {}) override;
    QCoro::Task<> captureText(QString text, std::stop_token stop = {}) override;
};
