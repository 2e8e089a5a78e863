#pragma once

#include "tools/fake-service/RoutePattern.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace bwfake {

// How one route misbehaves. Left at its defaults a field changes nothing.
struct Script {
    // Reply with this status instead of the route's own reply, which then
    // does not run (a scripted 401 completes no task). The body is empty
    // unless set below.
    std::optional<int> status = std::nullopt;
    // Reply with these bytes (as application/json) instead of the route's own
    // reply; the status is 200 unless set above.
    std::optional<QByteArray> body = std::nullopt;
    // Wait this long before replying; replaces the default delay.
    std::optional<std::chrono::milliseconds> delay = std::nullopt;
    // Keep the request waiting until the test releases it (releaseOne,
    // releaseAll) or the server stops; then carry on as scripted.
    bool hold = false;
    // Close the connection without sending anything back. (An HTTP client
    // may resend a request whose reused connection closed without a reply:
    // give such a client times = 2 to see one failure.)
    bool drop = false;
    // Number of calls the script applies to; then it is spent and the next
    // script queued for the route, if any, takes over. -1: every call.
    int times = -1;
};

// The scripts per route, queued in the order they were given, and the
// requests they hold. Thread-safe: server threads wait in here.
class ScriptBook {
public:
    void add(RoutePattern pattern, Script script);
    void clear();

    void setDefaultDelay(std::chrono::milliseconds delay);

    // Takes one call off the first live script that matches, or returns
    // nothing. The result still has to be carried out with wait().
    std::optional<Script> take(const QByteArray& method, const QStringList& segments);

    // Carries out the waiting part of a script (its delay or the default
    // one, then its hold). Returns early once the book is stopped.
    void wait(const std::optional<Script>& script);

    int heldCount() const;
    bool releaseOne(); // the oldest held request; false when none is held
    void releaseAll();

    // Wakes every waiting request and lets later ones pass without waiting.
    void stop();
    void restart();

private:
    struct Entry {
        RoutePattern pattern;
        Script script;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<Entry> m_entries;
    std::chrono::milliseconds m_defaultDelay{0};
    std::deque<quint64> m_held; // tickets of held requests, oldest first
    quint64 m_nextTicket = 0;
    bool m_stopped = false;
};

} // namespace bwfake
