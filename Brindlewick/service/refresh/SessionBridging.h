#pragma once

#include "Brindlewick/store/BWSession.h"
#include "Brindlewick/support/SharedOutcome.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// What the snapshot refresher needs of the bridge that keeps the stored
// session and the web app's session in step. The application's bridge works
// on the main window's web view; tests hand a fake. Main thread only.
class SessionBridging {
public:
    virtual ~SessionBridging() = default;

    // Begins the bridge's own synchronisation schedule for the life of the
    // process. Never fails.
    virtual void start() = 0;

    // The synchronisation now running, or a new one. Everyone who asks while
    // it runs shares it; it never fails. Once it has ended, whatever session
    // the web app held is in the store.
    virtual std::shared_ptr<SharedOutcome<Done>> syncNow() = 0;

    // Writes a session the service renewed back into the web app's storage
    // when the page holds a session of the same user. Reports no failure.
    virtual QCoro::Task<> pushToWeb(BWSession session) = 0;

    // Called after the bridge saved a session of a user the store did not
    // hold (no session, or another user id), and with nothing after the web
    // app signed out and the bridge cleared the store. Set once, by the
    // snapshot refresher.
    std::function<void(std::optional<BWSession>)> onSessionChange;
};
