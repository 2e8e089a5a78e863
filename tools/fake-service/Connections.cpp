/*
 * Ties each running connection job to a duplicate of its socket, so that the connection can be
 * ended from its own handler or from another thread. A worker enters a slot in the shared list
 * before the job and leaves it afterwards. In between, the first handler call looks the socket up
 * by its two addresses and stores the duplicate in the slot, which thread-local pointers lead back
 * to. The mutex guards the list and the writing of a duplicate that another thread may read.
 */
#include "tools/fake-service/Connections.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace bwfake {

namespace {

bool sameEndpoint(const sockaddr_storage& address, const std::string& ip, int port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        return ntohs(in->sin_port) == port && ip == text;
    }
    if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return ntohs(in6->sin6_port) == port && ip == text;
    }
    return false;
}

// The descriptor of the server side of the connection between the two
// endpoints, or -1. Only called on the thread that serves that connection,
// so the descriptor found stays open while it is duplicated.
int findSocket(const httplib::Request& request)
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which hold no number, and the descriptor that this directory scan
        // itself uses.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        struct stat info { };
        if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0
            || getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        // Both ends must match in this order. If the client lives in the same process, its socket
        // has the same addresses swapped: for a server on port 8000 and a client on 5000, the
        // client's local port is 5000 and fails the first test.
        if (sameEndpoint(local, request.local_addr, request.local_port)
            && sameEndpoint(peer, request.remote_addr, request.remote_port)) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

class Connections::TrackingQueue final : public httplib::TaskQueue {
public:
    TrackingQueue(Connections& owner, size_t threads)
        : m_owner(owner)
        , m_pool(threads)
    {
    }

    void enqueue(std::function<void()> job) override
    {
        m_pool.enqueue([this, job = std::move(job)] {
            // The slot lives on the worker's stack, so leave() must take it off the list before
            // this function returns.
            Slot slot;
            m_owner.enter(&slot);
            job();
            m_owner.leave(&slot);
        });
    }

    void shutdown() override { m_pool.shutdown(); }

private:
    Connections& m_owner;
    httplib::ThreadPool m_pool;
};

thread_local Connections* Connections::s_owner = nullptr;
thread_local Connections::Slot* Connections::s_slot = nullptr;

httplib::TaskQueue* Connections::newTaskQueue(size_t threads)
{
    // The server that asked for the queue owns and deletes it; the queue keeps a reference to this
    // object, which must outlive it.
    return new TrackingQueue(*this, threads);
}

void Connections::enter(Slot* slot)
{
    s_owner = this;
    s_slot = slot;
    std::lock_guard lock(m_mutex);
    m_slots.append(slot);
}

void Connections::leave(Slot* slot)
{
    {
        // Off the list first, closed second: otherwise shutdownAll() could shut down a descriptor
        // number already reused for something else.
        std::lock_guard lock(m_mutex);
        m_slots.removeOne(slot);
    }
    if (slot->duplicate >= 0)
        ::close(slot->duplicate);
    s_owner = nullptr;
    s_slot = nullptr;
}

int Connections::currentSocket(const httplib::Request& request)
{
    // Fails on a thread that is not running a job of this object's own queue.
    if (s_owner != this || !s_slot)
        return -1;
    Slot* slot = s_slot;
    if (slot->duplicate < 0) {
        const int fd = findSocket(request);
        if (fd >= 0) {
            const int duplicate = fcntl(fd, F_DUPFD_CLOEXEC, 0);
            // Only the serving thread writes this field, so it reads it without the lock; the lock
            // is for shutdownAll(), which reads it from another thread.
            std::lock_guard lock(m_mutex);
            slot->duplicate = duplicate;
        }
    }
    return slot->duplicate;
}

void Connections::track(const httplib::Request& request)
{
    currentSocket(request);
}

bool Connections::dropCurrent(const httplib::Request& request)
{
    const int fd = currentSocket(request);
    return fd >= 0 && ::shutdown(fd, SHUT_RDWR) == 0;
}

void Connections::shutdownAll()
{
    std::lock_guard lock(m_mutex);
    for (const Slot* slot : m_slots) {
        if (slot->duplicate >= 0)
            ::shutdown(slot->duplicate, SHUT_RDWR);
    }
}

} // namespace bwfake
