/*
 * Compares a request's method and decoded path with a stored pattern, one segment against one
 * segment, so both must have the same length.
 */
#include "tools/fake-service/RoutePattern.h"

namespace bwfake {

// "*" is stored as an empty method, so matches needs a single test for both spellings.
RoutePattern::RoutePattern(QByteArray method, QStringView path)
    : m_method(method == "*" ? QByteArray() : std::move(method))
{
    for (QStringView segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        m_segments.append(segment.toString());
}

bool RoutePattern::matches(const QByteArray& method, const QStringList& segments, QStringList* captured) const
{
    if (!m_method.isEmpty() && m_method != method)
        return false;
    return matchesPath(segments, captured);
}

bool RoutePattern::matchesPath(const QStringList& segments, QStringList* captured) const
{
    if (segments.size() != m_segments.size())
        return false;
    QStringList wildcards;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (m_segments.at(i) == QLatin1String("*"))
            wildcards.append(segments.at(i));
        else if (m_segments.at(i) != segments.at(i))
            return false;
    }
    if (captured)
        captured->append(wildcards);
    return true;
}

} // namespace bwfake
