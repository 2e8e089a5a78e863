#pragma once

#include "Brindlewick/app/LaunchRequest.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running instance per user. The first launch listens on a socket in the
// user's runtime folder; later launches hand it their request and exit.
//
// The socket is the user's alone (mode 0600 in the user-only runtime
// folder), every client's uid is checked again on connection, a client gets
// one bounded line and a few seconds, and only the three fixed request forms
// (a `brindlewick:` URL, a launcher action by its fixed word, a reopen) are
// taken. A refused client is disconnected
// without an answer; an accepted one gets "ok".
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Primary, // this process listens now
        Forwarded, // a running instance took the request
        Failed // neither: no runtime folder, or the socket could not be made
    };

    // How long a client may take to send its line.
    static constexpr int ClientTimeoutMs = 3000;

    explicit SingleInstance(const QString& socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/brindlewick.socket", or empty without a runtime folder.
    static QString defaultSocketPath();

    // Hands `request` to a running instance, or becomes the one that runs.
    Claim claim(const LaunchRequest& request);
    // Sends `request` to a running instance and waits for its answer.
    bool forward(const LaunchRequest& request);
    bool listen();
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // The link as the later launch was given it (LaunchRequest::link).
    void linkReceived(const QString& link, const QString& activationToken);
    void reopenRequested(const QString& activationToken);
    void dockActionRequested(LaunchRequest::DockAction action, const QString& activationToken);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
