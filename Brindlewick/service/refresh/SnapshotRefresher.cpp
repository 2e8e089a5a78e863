#include "Brindlewick/service/refresh/SnapshotRefresher.h"

#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/refresh/RefreshingDataSource.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWDataSource.h"
#include "Brindlewick/store/BWSessionStore.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "platform/ActivationObserver.h"
#include "platform/Logging.h"
#include "platform/WakeObserver.h"
#include "platform/WidgetCenter.h"

#include <QCoreApplication>
#include <QTimer>

#include <limits>

using platform::Instant;

namespace {

// An unforced request waits this long after a failure that was not offline.
constexpr double failureHold = 60;
// Becoming active refreshes only when the last attempt is older than this.
constexpr double activeThreshold = 60;

// Lets the web app's session reach the store before the client renews a token.
QCoro::Task<> syncThroughBridge(std::weak_ptr<SessionBridging> weakBridge)
{
    std::shared_ptr<SharedOutcome<Done>> synchronisation;
    if (std::shared_ptr<SessionBridging> bridge = weakBridge.lock())
        synchronisation = bridge->syncNow();
    if (!synchronisation)
        co_return;
    try {
        co_await synchronisation->wait();
    } catch (...) {
        // A synchronisation never fails; whatever it did is in the store.
    }
}

// Fire and forget: QCoro would drop an escaping exception silently anyway.
QCoro::Task<> pushThroughBridge(std::weak_ptr<SessionBridging> weakBridge, BWSession session)
{
    std::shared_ptr<SessionBridging> bridge = weakBridge.lock();
    if (!bridge)
        co_return;
    try {
        co_await bridge->pushToWeb(std::move(session));
    } catch (...) {
    }
}

QString describe(const std::exception& error)
{
    if (const auto* dataError = dynamic_cast<const BWDataError*>(&error);
        dataError && dataError->kind() == BWDataError::Kind::server)
        return QStringLiteral("server error %1").arg(dataError->status());
    return QString::fromLocal8Bit(error.what());
}

} // namespace

qint64 SnapshotRefresher::offlineDelay(qint64 failures)
{
    // 60 × 2^(n−1) passes 900 at n = 5; the power is never computed beyond
    // that, so no count of failures can overflow it.
    if (failures >= 5)
        return 900;
    if (failures <= 1)
        return 60;
    return qint64(60) << (failures - 1);
}

QString SnapshotRefresher::summary(const BWSnapshot& snapshot)
{
    const qint64 meetings = snapshot.upcomingMeetings.size() + (snapshot.nextMeeting ? 1 : 0);
    const QString inbox = snapshot.inbox
        ? QStringLiteral("%1/%2").arg(snapshot.inbox->newCount).arg(snapshot.inbox->needsYouCount)
        : QStringLiteral("-");
    const QString overnight = snapshot.capturedOvernightCount ? QString::number(*snapshot.capturedOvernightCount)
                                                              : QStringLiteral("-");
    const bool prep = snapshot.nextMeeting && snapshot.nextMeeting->sayFirst;
    return QStringLiteral("tasks %1 (done %2), overdue %3, meetings %4, approvals %5, inbox %6, overnight %7, prep %8")
        .arg(snapshot.tasksToday.size())
        .arg(snapshot.completedTaskCount())
        .arg(snapshot.overdueCount)
        .arg(meetings)
        .arg(snapshot.approvalsCount)
        .arg(inbox, overnight, prep ? QStringLiteral("yes") : QStringLiteral("no"));
}

SnapshotRefresher::SnapshotRefresher(std::shared_ptr<platform::Clock> clock,
                                     std::shared_ptr<platform::WidgetCenter> widgets, Timing timing, QObject* parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : platform::Clock::system())
    , m_widgets(widgets ? std::move(widgets) : platform::WidgetCenter::shared())
    , m_timing(timing)
{
}

SnapshotRefresher::~SnapshotRefresher()
{
    m_stop.request_stop();
}

SnapshotRefresher& SnapshotRefresher::shared()
{
    // Kept for the life of the process, past the application object.
    static SnapshotRefresher* const instance = new SnapshotRefresher();
    return *instance;
}

void SnapshotRefresher::attach(Attachment attachment)
{
    if (isAttached() || !attachment.client)
        return;

    const std::shared_ptr<BrindlewickAPI> api = attachment.api;
    const std::shared_ptr<SessionBridging> bridge = attachment.bridge;
    if (api && bridge) {
        const std::weak_ptr<SessionBridging> weakBridge = bridge;
        api->setSessionSync([weakBridge] { return syncThroughBridge(weakBridge); });
        // May be called from any thread; the push runs on the main thread.
        api->setOnSessionRefreshed([weakBridge](const BWSession& session, const std::optional<QString>&) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [weakBridge, session] { pushThroughBridge(weakBridge, session); },
                Qt::QueuedConnection);
        });
    }
    if (bridge) {
        bridge->onSessionChange = [self = QPointer(this)](std::optional<BWSession> session) {
            if (self)
                self->sessionDidChange(std::move(session));
        };
    }

    m_client = attachment.client;
    m_api = api;
    m_bridge = bridge;
    setSharedDataSource(std::make_shared<RefreshingDataSource>(m_client, QPointer(this)));

    if (m_bridge)
        m_bridge->start();

    m_timer = new QTimer(this);
    m_timer->setInterval(m_timing.interval);
    // A coarse timer lets the system bundle its wake-ups with others'.
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { refreshIfDue(RefreshReason::timer); });
    m_timer->start();

    platform::WakeObserver* wake = attachment.wakeObserver;
    if (!wake)
        wake = new platform::WakeObserver(QDBusConnection::systemBus(), this);
    m_observers.append(connect(wake, &platform::WakeObserver::didWake, this, &SnapshotRefresher::didWake));
    platform::ActivationObserver* activation = attachment.activationObserver;
    if (!activation)
        activation = new platform::ActivationObserver(this);
    m_observers.append(
        connect(activation, &platform::ActivationObserver::becameActive, this, &SnapshotRefresher::didBecomeActive));

    if (attachment.store && attachment.store->load())
        refreshIfDue(RefreshReason::launch);
}

void SnapshotRefresher::refresh(const QString& reason, Force force)
{
    // From here to setting m_inFlight nothing suspends: two runs never overlap.
    if (m_inFlight) {
        if (force == Force::yes)
            m_rerunRequested = true;
        return;
    }
    if (force == Force::no) {
        if (m_signedOut && reason != RefreshReason::launch && reason != RefreshReason::session)
            return;
        if (m_clock->now() < m_notBefore)
            return;
    }
    m_lastAttempt = m_clock->now();
    const std::shared_ptr<RunOutcome> outcome = RunOutcome::create();
    m_inFlight = outcome;
    run(QPointer(this), reason, outcome);
}

QCoro::Task<> SnapshotRefresher::run(QPointer<SnapshotRefresher> self, QString reason,
                                     std::shared_ptr<RunOutcome> outcome)
{
    const std::shared_ptr<BWDataSource> client = self->m_client;
    const quint64 generation = self->m_generation;
    const std::stop_token stop = self->m_stop.get_token();
    std::optional<BWSnapshot> fetched;
    std::exception_ptr error;
    if (client) {
        try {
            fetched = co_await client->fetchSnapshot(stop);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (self) {
        if (!client) {
            // Not attached: nothing to fetch with.
        } else if (generation != self->m_generation) {
            self->discardStaleRun();
        } else if (fetched) {
            self->didFetch(reason, *fetched);
        } else {
            self->didFail(reason, error);
        }
        self->endRun(outcome);
    }
    outcome->fulfil(Done{});
}

void SnapshotRefresher::didFetch(const QString& reason, const BWSnapshot& snapshot)
{
    m_signedOut = false;
    m_offlineFailures = 0;
    m_notBefore = BWDistantPast;
    publish(snapshot);
    qCInfo(lcData, "Snapshot (%s): %s", qUtf8Printable(reason), qUtf8Printable(summary(snapshot)));
}

void SnapshotRefresher::didFail(const QString& reason, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BWCancelledError&) {
        // Stopped on purpose: not a failure of the service.
    } catch (const BWDataError& dataError) {
        switch (dataError.kind()) {
        case BWDataError::Kind::signedOut:
            m_signedOut = true;
            qCInfo(lcData, "Snapshot (%s): signed out", qUtf8Printable(reason));
            return;
        case BWDataError::Kind::offline: {
            // Saturates well below any overflow: holds stop growing at 900 s.
            if (m_offlineFailures < std::numeric_limits<qint64>::max())
                ++m_offlineFailures;
            const qint64 delay = offlineDelay(m_offlineFailures);
            m_notBefore = m_clock->now().addingSeconds(double(delay));
            qCInfo(lcData, "Snapshot (%s): offline, next try in %llds", qUtf8Printable(reason),
                   static_cast<long long>(delay));
            return;
        }
        case BWDataError::Kind::server:
        case BWDataError::Kind::decoding:
            break;
        }
        m_notBefore = m_clock->now().addingSeconds(failureHold);
        qCCritical(lcData, "Snapshot (%s) failed: %s", qUtf8Printable(reason), qUtf8Printable(describe(dataError)));
    } catch (const std::exception& other) {
        m_notBefore = m_clock->now().addingSeconds(failureHold);
        qCCritical(lcData, "Snapshot (%s) failed: %s", qUtf8Printable(reason), qUtf8Printable(describe(other)));
    } catch (...) {
        m_notBefore = m_clock->now().addingSeconds(failureHold);
        qCCritical(lcData, "Snapshot (%s) failed: %s", qUtf8Printable(reason), "unknown error");
    }
}

void SnapshotRefresher::discardStaleRun()
{
    // The user changed while this run was fetching: its day belongs to the
    // session that ended and is never shown. The client may have kept parts
    // of it as the base of its next snapshot; forget those as well.
    if (m_api)
        m_api->clearCache();
}

void SnapshotRefresher::endRun(const std::shared_ptr<RunOutcome>& outcome)
{
    // Clearing m_inFlight and taking the rerun flag happen in one step.
    if (m_inFlight == outcome)
        m_inFlight.reset();
    if (m_rerunRequested) {
        m_rerunRequested = false;
        refreshNow(RefreshReason::rerun);
    }
}

void SnapshotRefresher::sessionDidChange(std::optional<BWSession> session)
{
    // Whatever the run in flight fetches belongs to the session that ended,
    // and nothing the client cached may reach another user's day.
    ++m_generation;
    if (m_api)
        m_api->clearCache();
    if (session) {
        m_signedOut = false;
        m_notBefore = BWDistantPast;
        refreshNow(RefreshReason::session);
        return;
    }
    m_signedOut = true;
    publish(placeholderSnapshot());
}

QCoro::Task<BWSnapshot> SnapshotRefresher::snapshot(std::stop_token stop)
{
    const QPointer<SnapshotRefresher> self(this);
    if (const std::shared_ptr<RunOutcome> running = m_inFlight)
        co_await running->wait(stop);
    if (self) {
        self->refreshNow(RefreshReason::request);
        if (const std::shared_ptr<RunOutcome> running = self->m_inFlight)
            co_await running->wait(stop);
    }
    if (self && self->m_signedOut)
        throw BWDataError::signedOut();
    BWSnapshot current = currentSnapshot();
    co_return current;
}

void SnapshotRefresher::publish(const BWSnapshot& snapshot)
{
    publishSnapshot(snapshot);
    m_widgets->reloadAllTimelines();
}

void SnapshotRefresher::didWake()
{
    m_notBefore = BWDistantPast;
    ++m_pendingWakeRefreshes;
    QTimer::singleShot(m_timing.wakeDelay, this, [this] {
        --m_pendingWakeRefreshes;
        refreshIfDue(RefreshReason::wake);
    });
}

void SnapshotRefresher::didBecomeActive()
{
    if (m_clock->now().secondsSince(m_lastAttempt) > activeThreshold)
        refreshIfDue(RefreshReason::active);
}
