/*
 * Converts between seconds in a double and QDateTime's whole milliseconds, and hashes in step with
 * equality.
 */
#include "platform/Instant.h"

#include <QHashFunctions>
#include <cmath>

namespace platform {

Instant Instant::fromDateTime(const QDateTime& dateTime)
{
    return Instant(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Instant::toDateTime() const
{
    // Flooring rounds towards the past on both sides of 1970: -0.0005 s becomes -1 ms, where a
    // bare cast would give 0.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(m_seconds * 1000.0)), Qt::UTC);
}

size_t qHash(Instant instant, size_t seed)
{
    // +0.0 and -0.0 compare equal, so they must hash equally.
    const double seconds = instant.secondsSince1970() == 0 ? 0.0 : instant.secondsSince1970();
    return ::qHash(seconds, seed);
}

} // namespace platform
