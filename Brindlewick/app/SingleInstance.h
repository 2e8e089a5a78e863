#pragma once

#include "Brindlewick/app/LaunchRequest.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running instance per user. The first launch takes the claim and
// listens on a socket in the user's runtime folder; later launches hand it
// their request and exit.
//
// The claim is an exclusive flock on a lock file beside the socket, held for
// the life of the object, so it ends with the process however that ends. The
// socket file only carries requests: a launch that finds the claim taken never
// listens, whatever happens to its request, and a socket file left behind by
// an instance that died is replaced by the next one to take the claim.
//
// The socket is the user's alone (mode 0600 in the user-only runtime
// folder), every client's uid is checked again on connection, a client gets
// one bounded line and a few seconds, at most MaxClients are served at once
// (any more are disconnected at once), and only the three fixed request forms
// (a `brindlewick:` URL, a launcher action by its fixed word, a reopen) are
// taken. A refused client is disconnected
// without an answer; an accepted one gets "ok".
//
// A later launch needs no application object: `handOver` takes the claim or
// delivers the request with plain socket calls, so the program can call it
// first thing and end before it builds anything else.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Primary, // this process holds the claim and listens now
        Forwarded, // a running instance took the request
        Unanswered, // a running instance holds the claim but did not take the request
        Failed // no claim at all: no runtime folder, or the lock or the socket could not be made
    };

    // How long a client may take to send its line.
    static constexpr int ClientTimeoutMs = 3000;
    // How many clients are served at once.
    static constexpr int MaxClients = 16;
    // How long a later launch keeps trying to reach an instance that holds
    // the claim but does not listen yet (it may be starting).
    static constexpr int StartupWaitMs = 5000;

    explicit SingleInstance(const QString& socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/brindlewick.socket", or empty without a runtime folder.
    static QString defaultSocketPath();
    // The lock file that holds the claim: the socket's path with ".lock".
    QString lockPath() const { return m_socketPath + QStringLiteral(".lock"); }

    // Hands `request` to a running instance, or takes the claim and becomes
    // the one that runs.
    Claim claim(const LaunchRequest& request);
    // The same before the application object exists: Primary means that this
    // process holds the claim but does not listen yet; `listen()` then
    // listens once the application's event loop can serve it. Later
    // launches wait for that as for any instance that is still starting.
    Claim handOver(const LaunchRequest& request);
    // Sends `request` to a running instance and waits for its answer; needs
    // no application object.
    bool forward(const LaunchRequest& request);
    // Takes the claim and listens; false when another process holds the
    // claim or the socket cannot be made.
    bool listen();
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // The link as the later launch was given it (LaunchRequest::link).
    void linkReceived(const QString& link, const QString& activationToken);
    void reopenRequested(const QString& activationToken);
    void dockActionRequested(LaunchRequest::DockAction action, const QString& activationToken);

private:
    enum class Lock { Taken, HeldElsewhere, Unavailable };
    enum class Delivery { Taken, Unanswered, NoListener };
    Lock takeLock();
    Delivery deliver(const LaunchRequest& request);
    bool listenHoldingLock();
    void accept();
    void readFrom(QLocalSocket* socket);

    QString m_socketPath;
    int m_lock = -1; // the lock file, while this process holds the claim
    QLocalServer* m_server = nullptr;
    int m_clients = 0;
};
