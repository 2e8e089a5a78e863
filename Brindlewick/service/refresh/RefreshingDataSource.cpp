#include "Brindlewick/service/refresh/RefreshingDataSource.h"

namespace {

// Waits for a change the client is making, asks for the forced refresh either
// way, then hands back the change's outcome unchanged.
QCoro::Task<> changeThenRefresh(QCoro::Task<> change, QPointer<SnapshotRefresher> refresher)
{
    std::exception_ptr error;
    try {
        co_await std::move(change);
    } catch (...) {
        error = std::current_exception();
    }
    if (refresher) {
        // A task of its own on the main thread: the caller does not wait for it.
        QMetaObject::invokeMethod(
            refresher.data(),
            [refresher] {
                if (refresher)
                    refresher->refreshNow(RefreshReason::mutation);
            },
            Qt::QueuedConnection);
    }
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<BWSnapshot> snapshotFrom(std::shared_ptr<BWDataSource> api, QPointer<SnapshotRefresher> refresher,
                                     std::stop_token stop)
{
    if (refresher)
        co_return co_await refresher->snapshot(stop);
    co_return co_await api->fetchSnapshot(stop);
}

} // namespace

RefreshingDataSource::RefreshingDataSource(std::shared_ptr<BWDataSource> client, QPointer<SnapshotRefresher> owner)
    : api(std::move(client))
    , refresher(std::move(owner))
{
}

// Each operation hands its work to a coroutine that holds what it needs by
// value, so that nothing depends on this object staying alive.

QCoro::Task<BWSnapshot> RefreshingDataSource::fetchSnapshot(std::stop_token stop)
{
    return snapshotFrom(api, refresher, std::move(stop));
}

QCoro::Task<> RefreshingDataSource::setTaskCompleted(QString taskID, bool completed, std::stop_token stop)
{
    return changeThenRefresh(api->setTaskCompleted(std::move(taskID), completed, std::move(stop)), refresher);
}

QCoro::Task<> RefreshingDataSource::approve(BWApproval approval, std::stop_token stop)
{
    return changeThenRefresh(api->approve(std::move(approval), std::move(stop)), refresher);
}

QCoro::Task<> RefreshingDataSource::reject(BWApproval approval, std::stop_token stop)
{
    return changeThenRefresh(api->reject(std::move(approval), std::move(stop)), refresher);
}

QCoro::Task<> RefreshingDataSource::captureText(QString text, std::stop_token stop)
{
    return changeThenRefresh(api->captureText(std::move(text), std::move(stop)), refresher);
}
