#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace bwfake {

// A request target taken apart without losing what percent-encoding kept
// together: the path is split at its literal "/" first and each segment is
// decoded afterwards, so an id holding "/", "?" or "#" stays one segment.
struct RawTarget {
    QByteArray rawPath; // "/api/tasks/a%2Fb/complete"
    QStringList segments; // decoded: "api", "tasks", "a/b", "complete"
    QList<std::pair<QString, QString>> query; // decoded, in the order sent

    static RawTarget parse(const QByteArray& target);
};

// Percent-decodes one component of a URL into UTF-8 text. In a query, "+" stands
// for a space, as in form encoding; clients that mean a plus sign send %2B.
QString percentDecode(const QByteArray& component, bool plusIsSpace = false);

} // namespace bwfake
