#pragma once

#include "platform/Clock.h"
#include "tools/fake-service/Fixture.h"
#include "tools/fake-service/RequestLog.h"
#include "tools/fake-service/Scripts.h"
#include "tools/fake-service/Tokens.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

namespace bwfake {

// A local stand-in of the service's REST API and web app for tests and
// manual runs.
//
// Serves the endpoints under "/api/" on 127.0.0.1 from a fixture, the web
// app's pages on every other path of the same origin (and on a second origin,
// for frames of another site), mints and
// checks bearer tokens against its own clock, lets a test script each route
// (status, body, delay, hold, dropped connection) and records every request.
// All methods are thread-safe; the server runs on its own threads, so a test
// may use it from a Qt thread without running an event loop for it.
class FakeService {
public:
    explicit FakeService(Fixture fixture = {});
    ~FakeService(); // stops

    // The longest request body taken, in bytes; a longer one gets 413. The
    // client's largest capture (25 MiB of attachments, sent as base64 in
    // JSON: about 34 MiB, plus its text) fits with room to spare.
    static constexpr qsizetype maxBodyBytes = 48 * 1024 * 1024;
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Listens on 127.0.0.1 at the port (0: one the system picks). False when
    // the port cannot be bound. A stopped service may be started again; it
    // keeps its data, tokens, scripts and log.
    bool start(quint16 port = 0);
    // Releases held requests, ends open connections and waits for the
    // server threads. Connections to the port are refused until the next
    // start: the way to take the service offline. The second origin keeps
    // running until the fake is destroyed.
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:PORT
    QUrl apiUrl() const; // http://127.0.0.1:PORT/api

    // --- web app
    // The second origin's port; takes effect at the first start (0: any).
    void setForeignPort(quint16 port);
    QUrl foreignBaseUrl() const; // http://localhost:PORT2, empty before the first start
    // The web app's page with the test controls: buttons, links, the frame of
    // the second origin and the list of deliveries (the home shows the day).
    QUrl controlsUrl() const;
    // The sign-in page signs the demo user in without waiting for a click.
    void setAutoSignIn(bool on);

    // --- data
    void setFixture(Fixture fixture);
    Fixture fixture() const; // the data as it is now, changes included

    // --- clock and tokens
    // Real time unless a test sets it. A clock handed to setClock is read from
    // server threads; setNow is the thread-safe way to move time.
    void setClock(std::shared_ptr<const platform::Clock> clock);
    void setNow(platform::Instant now);
    void setNow(double secondsSince1970) { setNow(platform::Instant::fromSecondsSince1970(secondsSince1970)); }
    platform::Instant now() const;
    void setAccessTokenLifetime(double seconds); // default 3600

    MintedSession mintSession(const QString& userID);
    QString mintExpiredAccessToken(const QString& userID);
    void invalidateAllTokens();
    // Tokens kept in a file across starts of the program (TokenAuthority::keepIn).
    bool keepTokensIn(const QString& path, QString* error);

    // --- scripting
    // route: a path below "/api/" where "*" stands for one segment
    // ("tasks/*/complete"); method "*" matches any method. Scripts queue per
    // route in the order given: the first live one that matches applies.
    void script(const QByteArray& method, const QString& route, Script script);
    void clearScripts();
    // Delay for every request that no script gives a delay (0: none).
    void setDefaultDelay(std::chrono::milliseconds delay);

    int heldCount() const;
    bool releaseOne(); // the oldest held request
    void releaseAll();

    // --- observation
    int requestCount() const;
    int requestCount(const QByteArray& method, const QString& route) const;
    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QByteArray& method, const QString& route) const;
    void clearRequests();
    // Waits until at least count requests arrived in all (counting from the
    // last clearRequests) or the timeout passed. On the thread of a Qt
    // application it keeps processing that thread's events meanwhile, like
    // QTRY_COMPARE on requestCount() would.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace bwfake
