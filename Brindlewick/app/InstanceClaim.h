#pragma once

#include "Brindlewick/app/HandOver.h"
#include "Brindlewick/app/LaunchRequest.h"

#include <QString>

// The claim to be the user's one running instance, and the delivery of a
// later launch's request to the instance that holds it. Plain system calls
// only: no application object, event loop or network module, so the
// program's launcher (Brindlewick/main.cpp) decides with it before it loads
// the application at all.
//
// The claim is an exclusive flock on a lock file beside the socket, held for
// the life of the object (or of the descriptor it was handed over as), so it
// ends with the process however that ends. A request goes as one line over
// the socket that the holder's SingleInstance listens on; "ok" means taken.
class InstanceClaim {
public:
    enum class Result {
        Primary, // this process holds the claim
        Forwarded, // a running instance took the request
        Unanswered, // a running instance holds the claim but did not take the request
        Failed // no claim at all: no runtime folder, or the lock could not be made
    };

    // How long a later launch keeps trying to reach an instance that holds
    // the claim but does not listen yet (it may be starting).
    static constexpr int StartupWaitMs = 5000;
    // The running instance's answer to a request it took.
    static constexpr const char* Acknowledgement = HandOver::Acknowledgement;

    explicit InstanceClaim(const QString& socketPath);
    // Holds the claim whose lock is the open descriptor `lock` (taken over;
    // a negative one: no claim).
    InstanceClaim(const QString& socketPath, int lock);
    ~InstanceClaim();
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;

    // "$XDG_RUNTIME_DIR/brindlewick.socket", or empty without a runtime folder.
    static QString defaultSocketPath();
    QString socketPath() const { return m_socketPath; }
    // The lock file that holds the claim: the socket's path with ".lock".
    QString lockPath() const { return m_socketPath + QStringLiteral(".lock"); }

    // Hands `request` to a running instance, or takes the claim (Primary).
    // An instance that holds the claim but does not listen yet is asked
    // again for up to StartupWaitMs.
    Result handOver(const LaunchRequest& request);
    // Sends `request` to a running instance and waits for its answer.
    bool forward(const LaunchRequest& request);
    // Takes the claim; false when another process holds it or the lock
    // cannot be made.
    bool take();
    bool isHeld() const { return m_lock >= 0; }
    // Gives the lock's descriptor up (to be handed on, see the constructor);
    // negative when no claim is held.
    int release();

private:
    enum class Lock { Taken, HeldElsewhere, Unavailable };
    Lock takeLock();
    HandOver::Delivery deliver(const LaunchRequest& request);

    QString m_socketPath;
    int m_lock = -1;
};
