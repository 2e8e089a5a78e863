/*
 * Keeps received requests in a list under one mutex, numbers them on arrival and lets a caller
 * wait for the list to grow. append signals the condition variable that waitForCount sleeps on.
 * The list queries hand out copies, so a result stays usable after the lock is released.
 */
#include "tools/fake-service/RequestLog.h"

#include <QDeadlineTimer>

namespace bwfake {

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // A header sent without a value gives the same result; hasHeader tells the two apart.
    return {};
}

bool RecordedRequest::hasQueryItem(const QString& name) const
{
    for (const auto& [key, value] : query) {
        if (key == name)
            return true;
    }
    return false;
}

QString RecordedRequest::queryItem(const QString& name) const
{
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return {};
}

QByteArray RecordedRequest::rawQuery() const
{
    const qsizetype question = target.indexOf('?');
    return question < 0 ? QByteArray() : target.mid(question + 1);
}

void RequestLog::append(RecordedRequest request)
{
    {
        std::lock_guard lock(m_mutex);
        // Numbered under the same lock as the insertion, so list order and sequence agree.
        request.sequence = m_nextSequence++;
        m_requests.append(std::move(request));
    }
    m_grown.notify_all();
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_nextSequence = 0;
}

int RequestLog::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

int RequestLog::count(const RoutePattern& pattern) const
{
    // matching takes the lock itself; locking here as well would deadlock, since the mutex is not
    // recursive.
    return static_cast<int>(matching(pattern).size());
}

QList<RecordedRequest> RequestLog::all() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<RecordedRequest> RequestLog::matching(const RoutePattern& pattern) const
{
    std::lock_guard lock(m_mutex);
    QList<RecordedRequest> out;
    for (const RecordedRequest& request : m_requests) {
        // Outside "/api/" the segments hold the whole path, so without underApi a request for
        // "/tasks" would match the pattern "tasks".
        if (request.underApi && pattern.matches(request.method, request.segments))
            out.append(request);
    }
    return out;
}

bool RequestLog::waitForCount(int count, int timeoutMs, const std::function<void()>& betweenWaits) const
{
    const QDeadlineTimer deadline(timeoutMs);
    std::unique_lock lock(m_mutex);
    while (m_requests.size() < count) {
        if (deadline.hasExpired())
            return false;
        if (betweenWaits) {
            // Unlocked so that server threads can append meanwhile and the callback may use the
            // log itself.
            lock.unlock();
            betweenWaits();
            lock.lock();
            // A request that arrived during the callback has already notified, so sleeping now
            // would miss it.
            if (m_requests.size() >= count)
                break;
        }
        // At most 10 ms, so betweenWaits runs regularly, and at least 1 ms, so the end is no busy
        // loop. With 4 ms left the slice is 4.
        const auto slice = std::min<qint64>(10, std::max<qint64>(1, deadline.remainingTime()));
        m_grown.wait_for(lock, std::chrono::milliseconds(slice));
    }
    return true;
}

} // namespace bwfake
