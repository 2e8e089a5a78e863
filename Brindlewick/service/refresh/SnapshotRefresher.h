#pragma once

#include "Brindlewick/service/refresh/SessionBridging.h"
#include "Brindlewick/store/BWSession.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "Brindlewick/support/SharedOutcome.h"
#include "platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class BrindlewickAPI;
class BWDataSource;
class BWSessionStore;
class QTimer;

namespace platform {
class ActivationObserver;
class WakeObserver;
class WidgetCenter;
} // namespace platform

// Why a refresh was asked for; each is the word the log shows.
namespace RefreshReason {
// Unforced (SnapshotRefresher::refreshIfDue).
inline const QString launch = QStringLiteral("launch");
inline const QString timer = QStringLiteral("timer");
inline const QString wake = QStringLiteral("wake");
inline const QString active = QStringLiteral("active");
// Forced (SnapshotRefresher::refreshNow).
inline const QString session = QStringLiteral("session");
inline const QString request = QStringLiteral("request");
inline const QString mutation = QStringLiteral("mutation");
inline const QString capture = QStringLiteral("capture");
inline const QString rerun = QStringLiteral("rerun");
} // namespace RefreshReason

// The refresh schedule's real-time intervals; tests shorten them.
struct SnapshotRefreshTiming {
    std::chrono::milliseconds interval{std::chrono::minutes(5)};
    std::chrono::milliseconds wakeDelay{std::chrono::seconds(5)};
};

// Keeps the application's current snapshot of the user's day fresh: fetches a
// new one at launch, every five minutes, after a wake, when the application
// becomes active after a minute or more, when a session arrives from the web
// app, on request and after changes. At most one fetch runs at a time; forced
// requests that arrive meanwhile collapse into one rerun. Every new snapshot is
// published (current snapshot, file, "BWSnapshotDidChange", widgets), and
// unforced refreshes are held back after failures.
//
// Every reason is a word in the log (RefreshReason). Lives on the main
// thread; nothing here blocks it.
class SnapshotRefresher : public QObject {
    Q_OBJECT
public:
    using Timing = SnapshotRefreshTiming;

    // What attach wires together.
    struct Attachment {
        // Fetches and changes go through it; in the application the REST client.
        std::shared_ptr<BWDataSource> client;
        // The REST client itself, when `client` is one: its cache is emptied
        // when the user changes, and its session hooks are given to the bridge.
        std::shared_ptr<BrindlewickAPI> api;
        // The web-session bridge; none leaves the client's session hooks unset.
        std::shared_ptr<SessionBridging> bridge;
        // Where the session is stored; a stored session starts a "launch" run.
        std::shared_ptr<BWSessionStore> store;
        // Observers to use in place of the system's (not owned).
        platform::WakeObserver* wakeObserver = nullptr;
        platform::ActivationObserver* activationObserver = nullptr;
    };

    // Makes the web-session bridge from the session store it is to keep in step.
    using BridgeFactory = std::function<std::shared_ptr<SessionBridging>(std::shared_ptr<BWSessionStore>)>;

    // The delay before the next unforced refresh after `failures` offline
    // failures in a row: 60 s doubling up to 900 s.
    static qint64 offlineDelay(qint64 failures);
    // The one-line account of a snapshot in the log: counts only.
    static QString summary(const BWSnapshot& snapshot);

    explicit SnapshotRefresher(std::shared_ptr<platform::Clock> clock = platform::Clock::system(),
                               std::shared_ptr<platform::WidgetCenter> widgets = nullptr, Timing timing = {},
                               QObject* parent = nullptr);
    ~SnapshotRefresher() override;

    // The process's refresher, created on first use (on the main thread) and
    // never destroyed.
    static SnapshotRefresher& shared();

    // The application's attach, once the main window's web view exists:
    // builds the REST client on the shared session store, the configured API
    // URL and the snapshot file, and the bridge with `makeBridge` (none: no
    // bridge yet). Only the first attach of either form has any effect.
    void attach(const BridgeFactory& makeBridge);
    void attach(Attachment attachment);
    bool isAttached() const { return m_client != nullptr; }

    // A forced refresh: starts a run, or queues the one rerun during a run.
    void refreshNow(const QString& reason) { refresh(reason, Force::yes); }
    // An unforced refresh: starts a run unless one is running, the user is
    // signed out (except at launch or for a new session) or the back-off
    // (notBefore) has not passed; otherwise the request is dropped.
    void refreshIfDue(const QString& reason) { refresh(reason, Force::no); }

    // The bridge's report: a session of a user the store did not hold, or
    // none after the web app signed out.
    void sessionDidChange(std::optional<BWSession> session);

    // Waits for the run in flight, then for a forced run of its own, and
    // answers the current snapshot. Fails only with BWDataError::signedOut, or
    // BWCancelledError when `stop` is requested while waiting.
    QCoro::Task<BWSnapshot> snapshot(std::stop_token stop = {});

    // The REST client, for the quick-capture panel; none before attach.
    std::shared_ptr<BrindlewickAPI> api() const { return m_api; }
    // The web-session bridge; none before attach or without one.
    std::shared_ptr<SessionBridging> session() const { return m_bridge; }

    // For tests: the schedule's state. The repeating refresh timer (none
    // before attach), the wake refreshes still waiting out their delay, the
    // run in flight, the queued rerun, the last attempt, the back-off and the
    // signed-out gate.
    QTimer* timer() const { return m_timer; }
    int pendingWakeRefreshes() const { return m_pendingWakeRefreshes; }
    bool isRunning() const { return m_inFlight != nullptr; }
    bool rerunRequested() const { return m_rerunRequested; }
    platform::Instant lastAttempt() const { return m_lastAttempt; }
    qint64 offlineFailures() const { return m_offlineFailures; }
    platform::Instant notBefore() const { return m_notBefore; }
    bool signedOut() const { return m_signedOut; }

private:
    using RunOutcome = SharedOutcome<Done>;
    enum class Force { no, yes };

    void refresh(const QString& reason, Force force);
    static QCoro::Task<> run(QPointer<SnapshotRefresher> self, QString reason, std::shared_ptr<RunOutcome> outcome);
    void didFetch(const QString& reason, const BWSnapshot& snapshot);
    void didFail(const QString& reason, const std::exception_ptr& error);
    void discardStaleRun();
    void endRun(const std::shared_ptr<RunOutcome>& outcome);
    void publish(const BWSnapshot& snapshot);
    void didWake();
    void didBecomeActive();

    const std::shared_ptr<platform::Clock> m_clock;
    const std::shared_ptr<platform::WidgetCenter> m_widgets;
    const Timing m_timing;
    // Stops fetches still running when the refresher goes away.
    std::stop_source m_stop;

    std::shared_ptr<BWDataSource> m_client;
    std::shared_ptr<BrindlewickAPI> m_api;
    std::shared_ptr<SessionBridging> m_bridge;
    QTimer* m_timer = nullptr;
    QList<QMetaObject::Connection> m_observers;
    std::shared_ptr<RunOutcome> m_inFlight;
    bool m_rerunRequested = false;
    platform::Instant m_lastAttempt = BWDistantPast;
    qint64 m_offlineFailures = 0;
    platform::Instant m_notBefore = BWDistantPast;
    bool m_signedOut = false;
    // Wakes whose delayed refresh request has not been made yet.
    int m_pendingWakeRefreshes = 0;
    // Moves on with every change of user (sign-out or a new session): a run
    // that started under an older value fetched a day that is no longer the
    // user's and is not published.
    quint64 m_generation = 0;
};
