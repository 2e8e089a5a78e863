#pragma once

#include "Brindlewick/app/InstanceClaim.h"
#include "Brindlewick/app/LaunchRequest.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running instance per user. The first launch takes the claim
// (InstanceClaim: a lock beside the socket) and listens on a socket in the
// user's runtime folder; later launches hand it their request and exit.
//
// The socket file only carries requests: a launch that finds the claim taken
// never listens, whatever happens to its request, and a socket file left
// behind by an instance that died is replaced by the next one to take the
// claim.
//
// The socket is the user's alone (mode 0600 in the user-only runtime
// folder), every client's uid is checked again on connection, a client gets
// one bounded line and a few seconds, at most MaxClients are served at once
// (any more are disconnected at once), and only the three fixed request forms
// (a `brindlewick:` URL, a launcher action by its fixed word, a reopen) are
// taken. A refused client is disconnected
// without an answer; an accepted one gets "ok".
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Claim = InstanceClaim::Result;

    // How long a client may take to send its line.
    static constexpr int ClientTimeoutMs = 3000;
    // How many clients are served at once.
    static constexpr int MaxClients = 16;

    explicit SingleInstance(const QString& socketPath, QObject* parent = nullptr);
    // Serves the claim whose lock the launcher took (InstanceClaim::release;
    // negative: none).
    SingleInstance(const QString& socketPath, int claimedLock, QObject* parent = nullptr);
    ~SingleInstance() override;

    QString lockPath() const { return m_claim.lockPath(); }
    bool holdsClaim() const { return m_claim.isHeld(); }

    // Hands `request` to a running instance, or takes the claim and becomes
    // the one that runs.
    Claim claim(const LaunchRequest& request);
    // Sends `request` to a running instance and waits for its answer.
    bool forward(const LaunchRequest& request) { return m_claim.forward(request); }
    // Takes the claim (unless held) and listens; false when another process
    // holds the claim or the socket cannot be made.
    bool listen();
    QString socketPath() const { return m_claim.socketPath(); }

Q_SIGNALS:
    // The link as the later launch was given it (LaunchRequest::link).
    void linkReceived(const QString& link, const QString& activationToken);
    void reopenRequested(const QString& activationToken);
    void dockActionRequested(LaunchRequest::DockAction action, const QString& activationToken);

private:
    bool listenHoldingClaim();
    void accept();
    void readFrom(QLocalSocket* socket);

    InstanceClaim m_claim;
    QLocalServer* m_server = nullptr;
    int m_clients = 0;
};
