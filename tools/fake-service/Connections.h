#pragma once

#include <httplib.h>

#include <QList>
#include <mutex>

namespace bwfake {

// Keeps a handle on every connection the server is serving, so that a
// script can drop one without a reply and stopping can end idle keep-alive
// connections at once instead of waiting for their time-out.
//
// cpp-httplib does not hand its sockets to request handlers. The pool below
// runs each connection on one worker thread and remembers, per thread, a
// duplicate of that connection's socket: found the first time a handler runs
// on it and closed when the connection's job ends. shutdown() on the
// duplicate ends the connection that cpp-httplib holds, while the duplicate
// itself can never be closed and reused under our feet.
//
// Finding the socket means looking at the process's descriptors for the one
// whose two addresses are those of the request. The look is read-only
// (fstat, getsockname, getpeername), so descriptors that other threads open
// or close meanwhile come to no harm (thread sanitizers do report it), and
// only the match is acted on: the socket of the connection the calling
// thread serves, which stays open while it runs.
class Connections {
public:
    // A task queue for httplib::Server::new_task_queue.
    httplib::TaskQueue* newTaskQueue(size_t threads);

    // From a request handler, for every request: takes a handle on the
    // connection the handler serves, the first time it is seen.
    void track(const httplib::Request& request);

    // From a request handler: ends the connection the handler serves. The
    // reply that cpp-httplib then tries to write goes nowhere. False when
    // the connection's socket could not be found.
    bool dropCurrent(const httplib::Request& request);

    // Ends every connection being served.
    void shutdownAll();

private:
    struct Slot {
        int duplicate = -1;
    };
    class TrackingQueue;

    void enter(Slot* slot);
    void leave(Slot* slot);
    int currentSocket(const httplib::Request& request);

    static thread_local Connections* s_owner;
    static thread_local Slot* s_slot;

    std::mutex m_mutex;
    QList<Slot*> m_slots;
};

} // namespace bwfake
