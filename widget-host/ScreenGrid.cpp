/*
 * Computes widget positions from plain rectangles, without any state. A caller tries
 * firstFreePlace() first and turns to cascadedPlace() when it finds nothing; the cascade ends in
 * keptInside() if its steps run out.
 */
#include "widget-host/ScreenGrid.h"

#include <algorithm>

namespace host::ScreenGrid {

std::optional<QPoint> firstFreePlace(QSize size, const QRect& available, const QList<QRect>& taken)
{
    const QPoint origin = available.topLeft() + QPoint(spacing, spacing);
    // QRect::bottom() is top + height - 1, hence the + 1. In an area of 800 x 600 at 0,0, a 170 x
    // 170 widget has columns at 24, 218, 412 and 606 and rows at 24, 218 and 412.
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

QPoint cascadedPlace(QSize size, const QRect& available, const QList<QRect>& taken)
{
    const QPoint origin = available.topLeft() + QPoint(spacing, spacing);
    const auto fits = [&](QPoint place) { return available.contains(QRect(place, size)); };
    const auto isTaken = [&](QPoint place) {
        return std::any_of(taken.cbegin(), taken.cend(), [&](const QRect& other) { return other.topLeft() == place; });
    };
    // With nothing taken, starts one step before the origin, so the first step lands on it.
    QPoint place = taken.isEmpty() ? origin - QPoint(spacing, spacing) : taken.last().topLeft();
    // Each restart begins one step further right, so a second round of the
    // cascade does not cover the first; the number of steps is bounded by the
    // spots there are.
    int restarts = 0;
    const int spots = int(taken.size()) + 2;
    for (int step = 0; step < spots * 4; ++step) {
        place += QPoint(spacing, spacing);
        if (!fits(place)) {
            ++restarts;
            // max() keeps the divisor from being 0 when the widget leaves less than one step of
            // width.
            place = origin + QPoint((restarts % std::max(1, (available.width() - size.width()) / spacing)) * spacing, 0);
        }
        if (fits(place) && !isTaken(place))
            return place;
    }
    return keptInside(QRect(place, size), available);
}

QPoint keptInside(const QRect& frame, const QRect& available)
{
    // The left edge is applied last, so it wins when the frame is too wide.
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

} // namespace host::ScreenGrid
