#include "widget-host/ScreenGrid.h"

#include <algorithm>

namespace host::ScreenGrid {

std::optional<QPoint> firstFreePlace(QSize size, const QRect& available, const QList<QRect>& taken)
{
    const QPoint origin = available.topLeft() + QPoint(spacing, spacing);
    for (int y = origin.y(); y + size.height() <= available.bottom() + 1; y += pitch) {
        for (int x = origin.x(); x + size.width() <= available.right() + 1; x += pitch) {
            const QRect candidate(QPoint(x, y), size);
            if (std::none_of(taken.cbegin(), taken.cend(),
                             [&](const QRect& other) { return other.intersects(candidate); }))
                return candidate.topLeft();
        }
    }
    return std::nullopt;
}

QPoint keptInside(const QRect& frame, const QRect& available)
{
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

} // namespace host::ScreenGrid
