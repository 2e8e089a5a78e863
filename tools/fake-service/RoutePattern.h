#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bwfake {

// A method and a path below "/api/" in which "*" stands for exactly one
// segment: "PATCH" + "tasks/*/complete". The method "*" (or an empty one)
// matches every method. Literal segments are compared with the decoded
// segments of a request, so a literal cannot name an id that holds "/".
class RoutePattern {
public:
    RoutePattern() = default;
    RoutePattern(QByteArray method, QStringView path);

    // segments: the decoded segments below "/api/". On a match the segments
    // that "*" stood for are appended to captured, in order.
    bool matches(const QByteArray& method, const QStringList& segments, QStringList* captured = nullptr) const;
    bool matchesPath(const QStringList& segments, QStringList* captured = nullptr) const;

    const QByteArray& method() const { return m_method; }

private:
    QByteArray m_method;
    QStringList m_segments;
};

} // namespace bwfake
