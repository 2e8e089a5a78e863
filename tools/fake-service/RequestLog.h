#pragma once

#include "tools/fake-service/RoutePattern.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace bwfake {

// One request as it arrived, before any script or route looked at it.
struct RecordedRequest {
    int sequence = 0; // arrival order, from 0
    QByteArray method; // "GET"
    QByteArray target; // raw: "/api/tasks/a%2Fb/complete?x=1"
    QStringList segments; // decoded path below "/api/" ("tasks", "a/b", "complete"),
        // the whole path when it is not under "/api/"
    QList<std::pair<QString, QString>> query; // decoded query items, in the order sent
    QList<std::pair<QByteArray, QByteArray>> headers; // as sent, ordered by name
    QByteArray body;

    bool underApi = false; // the path starts with "/api/"

    // Case-insensitive; empty when absent.
    bool hasHeader(QByteArrayView name) const;
    QByteArray header(QByteArrayView name) const;
    // The first query item of that name; empty when absent.
    bool hasQueryItem(const QString& name) const;
    QString queryItem(const QString& name) const;
    // The query part of the raw target, without "?": "limit=100&status=active".
    QByteArray rawQuery() const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// Everything the fake received, in arrival order. Thread-safe.
class RequestLog {
public:
    void append(RecordedRequest request);
    void clear();

    int count() const;
    int count(const RoutePattern& pattern) const;
    QList<RecordedRequest> all() const;
    QList<RecordedRequest> matching(const RoutePattern& pattern) const;

    // Blocks until at least count requests are in the log or the timeout
    // passed; true when they arrived. Wakes up now and then so that a caller
    // on a Qt thread can process its events in between (see FakeService).
    bool waitForCount(int count, int timeoutMs, const std::function<void()>& betweenWaits) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_grown;
    QList<RecordedRequest> m_requests;
    int m_nextSequence = 0;
};

} // namespace bwfake
