#include "Brindlewick/glance/TodayGlanceModel.h"

#include "Brindlewick/glance/TodayGlance.h"
#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "platform/Logging.h"

using platform::Instant;

namespace {

// Whether the service took the change. The kind of refusal does not matter:
// each operation has one sentence for all of them.
QCoro::Task<bool> accepted(QCoro::Task<> change)
{
    try {
        co_await std::move(change);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

} // namespace

TodayGlanceModel::TodayGlanceModel(BWSnapshot snapshot, DataSourceProvider dataSource,
                                   std::shared_ptr<platform::Clock> clock, std::shared_ptr<GlanceScheduler> scheduler,
                                   QObject* parent)
    : QObject(parent)
    , m_dataSource(dataSource ? std::move(dataSource) : DataSourceProvider([]() -> BWDataSource* { return nullptr; }))
    , m_clock(clock ? std::move(clock) : platform::Clock::system())
    , m_scheduler(scheduler ? std::move(scheduler) : GlanceScheduler::main())
    , m_snapshot(std::move(snapshot))
    , m_now(m_clock->now())
    , m_hasDataSource(m_dataSource() != nullptr)
{
}

// The timers die with their handles: none of them can reach a model that is gone.
TodayGlanceModel::~TodayGlanceModel() = default;

void TodayGlanceModel::setCaptureText(const QString& text)
{
    const bool edited = text != m_captureText;
    m_captureText = text;
    if (edited && m_captureState.phase == CaptureState::Phase::failed)
        m_captureState = CaptureState::idle();
    Q_EMIT changed();
}

void TodayGlanceModel::setActions(Actions actions)
{
    m_actions = std::move(actions);
}

bool TodayGlanceModel::isLoading() const
{
    // A day never fetched whose refresh failed is still not there: the glance
    // keeps saying so rather than show an empty day it knows nothing about.
    return m_snapshot.isNeverSynced() && (m_isRefreshing || m_refreshFailed) && !m_signedOutByServer;
}

bool TodayGlanceModel::showsSignedOut() const
{
    // A failed refresh is no sign-out: the user is signed in and offline, or
    // the service stumbled, and the signed-out card would tell them otherwise.
    return m_signedOutByServer || (m_snapshot.isNeverSynced() && !m_isRefreshing && !m_refreshFailed);
}

BWCalendar TodayGlanceModel::calendar() const
{
    return BWCalendar(m_clock->timeZone());
}

QString TodayGlanceModel::greeting() const
{
    const int hour = calendar().wallClock(m_now).hour;
    if (hour >= 5 && hour <= 11)
        return tr("Good morning.");
    if (hour >= 12 && hour <= 16)
        return tr("Good afternoon.");
    return tr("Good evening.");
}

QList<BWTask> TodayGlanceModel::tasks() const
{
    QList<BWTask> tasks = m_snapshot.tasksToday;
    for (BWTask& task : tasks) {
        if (const auto override = m_taskOverrides.constFind(task.id); override != m_taskOverrides.constEnd())
            task.isCompleted = *override;
    }
    return tasks;
}

QList<BWTask> TodayGlanceModel::visibleTasks() const
{
    const QList<BWTask> all = tasks();
    if (all.size() <= visibleTaskLimit)
        return all;
    return all.first(visibleTaskLimit);
}

qint64 TodayGlanceModel::doneCount() const
{
    const QList<BWTask> all = tasks();
    return std::count_if(all.begin(), all.end(), [](const BWTask& task) { return task.isCompleted; });
}

std::optional<BWApproval> TodayGlanceModel::pendingApproval() const
{
    if (m_approvalState.isBusy() && m_approvalInProgress && m_approvalInProgress->id == m_approvalState.id)
        return m_approvalInProgress;
    for (const BWApproval& approval : m_snapshot.approvals) {
        if (!m_resolvedApprovalIDs.contains(approval.id))
            return approval;
    }
    return std::nullopt;
}

qint64 TodayGlanceModel::moreWaitingCount() const
{
    return TodayGlance::moreWaitingCount(m_snapshot.approvalsCount, m_snapshot.approvals, m_resolvedApprovalIDs);
}

void TodayGlanceModel::apply(const BWSnapshot& snapshot)
{
    m_snapshot = snapshot;
    if (!snapshot.isNeverSynced()) {
        m_signedOutByServer = false;
        m_refreshFailed = false;
        m_refreshFailedOffline = false;
    }
    // Overrides of finished changes give way to the new day; those still being
    // sent stay, or the box would flip back to a state the service is changing.
    for (auto it = m_taskOverrides.begin(); it != m_taskOverrides.end();) {
        if (m_inFlightTaskIDs.contains(it.key()))
            ++it;
        else
            it = m_taskOverrides.erase(it);
    }
    QSet<QString> listed;
    for (const BWApproval& approval : snapshot.approvals)
        listed.insert(approval.id);
    m_resolvedApprovalIDs.intersect(listed);
    m_hasDataSource = m_dataSource() != nullptr;
    Q_EMIT changed();
}

void TodayGlanceModel::tick()
{
    readClock();
    Q_EMIT changed();
    // Offline, a day never fetched is tried again on the clock, so it shows
    // soon after the network returns.
    if (m_refreshFailedOffline && m_snapshot.isNeverSynced() && !m_isRefreshing && !m_signedOutByServer)
        refreshIfStale();
}

void TodayGlanceModel::readClock()
{
    m_now = m_clock->now();
    m_hasDataSource = m_dataSource() != nullptr;
}

void TodayGlanceModel::refreshIfStale()
{
    readClock();
    Q_EMIT changed();
    BWDataSource* dataSource = m_dataSource();
    if (!dataSource || m_isRefreshing)
        return;
    // Strictly older: a day fetched exactly a minute ago is still fresh; a
    // day never fetched is always stale.
    if (m_now.secondsSince(m_snapshot.fetchedAt) <= staleAfter)
        return;
    m_isRefreshing = true;
    m_refreshFailed = false;
    Q_EMIT changed();
    fetch(QPointer(this), dataSource, m_snapshot.fetchedAt);
}

QCoro::Task<> TodayGlanceModel::fetch(QPointer<TodayGlanceModel> self, BWDataSource* dataSource, Instant shownSince)
{
    std::optional<BWSnapshot> fetched;
    std::exception_ptr error;
    try {
        fetched = co_await dataSource->fetchSnapshot();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (fetched)
        self->didFetch(*fetched, shownSince);
    else
        self->didFailToFetch(error);
}

void TodayGlanceModel::didFetch(const BWSnapshot& fetched, Instant shownSince)
{
    // A data source that could not reach the service may still answer with
    // the day it already had. That is no new day: nothing is written or
    // announced, and the refresh counts as failed.
    if (fetched.fetchedAt <= shownSince) {
        qCInfo(lcData, "Glance refresh brought no newer day");
        m_refreshFailed = true;
        m_refreshFailedOffline = true;
        m_isRefreshing = false;
        Q_EMIT changed();
        return;
    }
    // The refreshing data source publishes what it fetched itself; publish
    // only what is not already the current day.
    if (!(fetched == currentSnapshot()))
        publishSnapshot(fetched);
    m_isRefreshing = false;
    apply(fetched);
}

void TodayGlanceModel::didFailToFetch(const std::exception_ptr& error)
{
    const std::optional<BWDataError> dataError = BWDataError::from(error);
    if (dataError && dataError->kind() == BWDataError::Kind::signedOut) {
        m_signedOutByServer = true;
        m_refreshFailedOffline = false;
    } else {
        m_refreshFailed = true;
        m_refreshFailedOffline = dataError && dataError->kind() == BWDataError::Kind::offline;
        qCInfo(lcData, "Glance refresh failed: %s", dataError ? dataError->what() : "unknown error");
    }
    m_isRefreshing = false;
    Q_EMIT changed();
}

void TodayGlanceModel::toggleTask(const BWTask& task)
{
    BWDataSource* dataSource = m_dataSource();
    if (!dataSource || m_inFlightTaskIDs.contains(task.id))
        return;
    const bool completed = !task.isCompleted;
    m_taskOverrides.insert(task.id, completed);
    m_inFlightTaskIDs.insert(task.id);
    m_taskError.reset();
    Q_EMIT changed();
    sendTaskChange(QPointer(this), dataSource, task.id, completed);
}

QCoro::Task<> TodayGlanceModel::sendTaskChange(QPointer<TodayGlanceModel> self, BWDataSource* dataSource,
                                               QString taskID, bool completed)
{
    const bool done = co_await accepted(dataSource->setTaskCompleted(taskID, completed));
    if (!self)
        co_return;
    self->m_inFlightTaskIDs.remove(taskID);
    if (done) {
        // The override stays until the next day applied shows the change.
        Q_EMIT self->changed();
        co_return;
    }
    self->m_taskOverrides.remove(taskID);
    self->showTaskError(completed ? tr("Couldn't complete that task. Try again.")
                                  : tr("Couldn't reopen that task. Try again."));
}

void TodayGlanceModel::showTaskError(const QString& message)
{
    m_taskError = message;
    // A newer message shows for its own full time.
    m_taskErrorClear = m_scheduler->after(errorDisplayDuration, [this] {
        m_taskError.reset();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void TodayGlanceModel::approve(const BWApproval& approval)
{
    if (m_approvalState.isBusy())
        return;
    BWDataSource* dataSource = m_dataSource();
    if (!dataSource)
        return;
    m_approvalError.reset();
    m_approvalState = ApprovalState::undoable(approval.id);
    m_approvalInProgress = approval;
    const double window = std::chrono::duration<double>(undoWindow).count();
    m_approvalDeadline = m_clock->now().addingSeconds(window);
    m_approvalTimer =
        m_scheduler->after(undoWindow, [this, approval, dataSource] { undoWindowEnded(approval, dataSource); });
    Q_EMIT changed();
}

void TodayGlanceModel::undoWindowEnded(const BWApproval& approval, BWDataSource* dataSource)
{
    if (m_approvalState != ApprovalState::undoable(approval.id))
        return;
    m_approvalState = ApprovalState::sending(approval.id);
    Q_EMIT changed();
    sendApproval(QPointer(this), dataSource, approval);
}

QCoro::Task<> TodayGlanceModel::sendApproval(QPointer<TodayGlanceModel> self, BWDataSource* dataSource,
                                             BWApproval approval)
{
    const bool sent = co_await accepted(dataSource->approve(approval));
    if (!self)
        co_return;
    if (sent)
        self->m_resolvedApprovalIDs.insert(approval.id);
    else
        self->m_approvalError = tr("Couldn't send. Nothing went out; try again.");
    self->m_approvalState = ApprovalState::idle();
    self->m_approvalInProgress.reset();
    Q_EMIT self->changed();
}

void TodayGlanceModel::undoApproval()
{
    if (m_approvalState.phase != ApprovalState::Phase::undoable)
        return;
    if (m_approvalTimer)
        m_approvalTimer->cancel();
    m_approvalTimer.reset();
    m_approvalState = ApprovalState::idle();
    m_approvalInProgress.reset();
    Q_EMIT changed();
}

void TodayGlanceModel::dismiss(const BWApproval& approval)
{
    if (m_approvalState.isBusy())
        return;
    BWDataSource* dataSource = m_dataSource();
    if (!dataSource)
        return;
    m_approvalError.reset();
    m_resolvedApprovalIDs.insert(approval.id);
    Q_EMIT changed();
    sendDismissal(QPointer(this), dataSource, approval);
}

QCoro::Task<> TodayGlanceModel::sendDismissal(QPointer<TodayGlanceModel> self, BWDataSource* dataSource,
                                              BWApproval approval)
{
    const bool dismissed = co_await accepted(dataSource->reject(approval));
    if (dismissed || !self)
        co_return;
    self->m_resolvedApprovalIDs.remove(approval.id);
    self->m_approvalError = tr("Couldn't dismiss that. Try again.");
    Q_EMIT self->changed();
}

void TodayGlanceModel::submitCapture()
{
    const QString text = m_captureText.trimmed();
    if (text.isEmpty() || m_captureState.phase == CaptureState::Phase::saving)
        return;
    BWDataSource* dataSource = m_dataSource();
    if (!dataSource) {
        m_captureState = CaptureState::failed(tr("Not connected yet. Open Brindlewick to capture."));
        Q_EMIT changed();
        return;
    }
    m_captureState = CaptureState::saving();
    Q_EMIT changed();
    sendCapture(QPointer(this), dataSource, m_captureText);
}

QCoro::Task<> TodayGlanceModel::sendCapture(QPointer<TodayGlanceModel> self, BWDataSource* dataSource, QString typed)
{
    const QString text = typed.trimmed();
    const bool saved = co_await accepted(dataSource->captureText(text));
    if (!self)
        co_return;
    if (saved) {
        self->captureSaved(typed);
        co_return;
    }
    self->m_captureState = CaptureState::failed(tr("Couldn't save. Try again."));
    Q_EMIT self->changed();
}

void TodayGlanceModel::captureSaved(const QString& typed)
{
    // Text typed after the sent text while the capture was on its way is
    // the user's next one; a text edited within it is kept whole.
    if (m_captureText.startsWith(typed))
        setCaptureText(m_captureText.mid(typed.size()));
    m_captureState = CaptureState::saved();
    // Each saved state lasts its full time: an earlier one's end does not cut
    // a later one short.
    m_savedClear = m_scheduler->after(savedFlashDuration, [this] {
        if (m_captureState.phase == CaptureState::Phase::saved) {
            m_captureState = CaptureState::idle();
            Q_EMIT changed();
        }
    });
    Q_EMIT changed();
}
