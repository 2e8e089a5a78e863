#include "Brindlewick/capture/views/CaptureDurationText.h"

#include <cmath>

QString captureDurationText(double seconds)
{
    // Only finite durations come in; anything else reads as nothing recorded.
    const qint64 whole = std::isfinite(seconds) ? qint64(seconds) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
