#pragma once

#include "Brindlewick/service/refresh/SessionBridging.h"
#include "Brindlewick/shell/session/SessionPage.h"
#include "Brindlewick/shell/session/SessionSyncLogic.h"
#include "Brindlewick/store/BWSessionStore.h"
#include "platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

// Keeps the stored session and the web app's stored session in step, both
// ways. A sync reads the page's session, lets SessionSyncLogic::decide say
// which side is current and stores the page's session, writes the stored one
// into the page, clears the store (the web app signed out) or does nothing.
// Every session the REST client renews is written into the page, and a
// session renewed while the page was away is handed to it at document start.
//
// Syncs follow the end of a load (0.5 s later), a URL change (1.5 s), a page
// message (1 s) and a repeating timer (180 s ± 20 s); a newer request replaces
// one that has not run, and at most one sync runs at a time. Destroying it ends
// the waits on page scripts: a running sync and a write-back end at once,
// changing nothing, and their waiters are resumed. Main thread only.
class WebSessionSync : public QObject, public SessionBridging {
    Q_OBJECT
public:
    struct Options {
        std::shared_ptr<platform::Clock> clock = platform::Clock::system();
        // How long a page script may take before it counts as failed.
        std::chrono::milliseconds scriptTimeout{10000};
        // The repeating timer's offset from 180 s for each period, in ms
        // within ± 20 s; random unless a test pins it.
        std::function<qint64()> jitter;
        // Subscribes to every accepted page message; the page bridge's
        // subscriber list unless a test hands its own.
        std::function<void(std::function<void()>)> subscribeToMessages;
    };

    static constexpr std::chrono::milliseconds TimerInterval{180000};
    static constexpr std::chrono::milliseconds TimerTolerance{20000};

    // `page` is followed weakly; a sync does nothing once it is gone.
    WebSessionSync(SessionPage* page, std::shared_ptr<BWSessionStore> store, Options options);
    WebSessionSync(SessionPage* page, std::shared_ptr<BWSessionStore> store);
    ~WebSessionSync() override;

    void start() override;
    std::shared_ptr<SharedOutcome<Done>> syncNow() override;
    QCoro::Task<> pushToWeb(BWSession session) override;

    // Asks for one sync `delay` from now, replacing a request that has not run.
    void scheduleSync(std::chrono::milliseconds delay);

    // True when the page shows the web app: its whole origin is the
    // configured web app's and one of the allowed ones.
    bool isOnAppHost() const;

    // For tests: the pending request and the repeating timer.
    QTimer* pendingRequest() { return &m_pending; }
    QTimer* repeatingTimer() { return &m_timer; }
    bool isSyncing() const { return m_syncing != nullptr; }

private:
    void beginSyncIfIdle();
    std::shared_ptr<SharedOutcome<Done>> beginSync();
    QCoro::Task<> runSync(std::shared_ptr<SharedOutcome<Done>> outcome);
    QCoro::Task<> sync();
    QCoro::Task<> writeBack(BWSession session);
    // The script's value, or nothing when it failed or took too long.
    QCoro::Task<std::optional<QVariant>> evaluate(QString script);
    void installSeedScript();
    void armTimer();

    QPointer<SessionPage> m_page;
    std::shared_ptr<BWSessionStore> m_store;
    Options m_options;
    QTimer m_pending;
    QTimer m_timer;
    std::shared_ptr<SharedOutcome<Done>> m_syncing;
    bool m_started = false;
    // Tells coroutines suspended in a script that the object is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Stopped on destruction: ends every wait on a page script.
    std::stop_source m_stop;
};
