/*
 * Works out where the glance's card goes, using only the rectangles and points passed in, with no
 * state kept between calls. A host's click goes through logicalPoint() and a tray icon's rectangle
 * through trayAnchor(); either result can serve as the anchor for popoverGeometry(), which picks
 * the panel's edge, places the card beside it and clamps it into popoverArea().
 */
#include "Brindlewick/glance/statusitem/PopoverPlacement.h"

#include <algorithm>
#include <cmath>

namespace {

// Space between the panel and the popover.
constexpr int gap = 4;

// The lower bound is applied last, so a length greater than the area starts at areaStart. Start
// 1620 with length 360 in an area of 0 to 1920 gives 1560.
int clampInto(int start, int length, int areaStart, int areaLength)
{
    const int last = areaStart + areaLength - length;
    return std::max(areaStart, std::min(start, last));
}

enum class Edge { top, bottom, left, right };

// The panel the click came from: the side where it lies outside the free
// area; when it lies inside (no panel the area knows of), the nearest edge.
Edge panelEdge(QPoint point, const QRect& screen, const QRect& available)
{
    if (point.y() < available.top())
        return Edge::top;
    if (point.y() > available.bottom())
        return Edge::bottom;
    if (point.x() < available.left())
        return Edge::left;
    if (point.x() > available.right())
        return Edge::right;
    const int top = point.y() - screen.top();
    const int bottom = screen.bottom() - point.y();
    const int left = point.x() - screen.left();
    const int right = screen.right() - point.x();
    const int nearest = std::min({top, bottom, left, right});
    if (nearest == top)
        return Edge::top;
    if (nearest == bottom)
        return Edge::bottom;
    return nearest == left ? Edge::left : Edge::right;
}

} // namespace

QRect popoverArea(const QRect& screen, const QRect& available, const QMargins& shadow)
{
    return available.intersected(screen.marginsRemoved(shadow));
}

QRect popoverGeometry(QSize size, QPoint anchor, const QRect& screen, const QRect& available, const QMargins& shadow)
{
    const QRect area = popoverArea(screen, available, shadow);
    const int width = size.width();
    const int height = std::min(size.height(), area.height());
    int x = anchor.x() - width / 2;
    int y = anchor.y() - height / 2;
    switch (panelEdge(anchor, screen, available)) {
    case Edge::top:
        y = anchor.y() + gap;
        break;
    case Edge::bottom:
        y = anchor.y() - gap - height;
        break;
    case Edge::left:
        x = anchor.x() + gap;
        break;
    case Edge::right:
        x = anchor.x() - gap - width;
        break;
    }
    // For a 360 by 500 card, no shadow and a click at (1800, 10) on a 1920 by 1080 screen with a
    // 32 px top bar, (1620, 14) becomes (1560, 32).
    return {clampInto(x, width, area.left(), area.width()), clampInto(y, height, area.top(), area.height()), width,
            height};
}

QMargins shadowWithin(const QRect& card, const QMargins& shadow, const QRect& available)
{
    // A card reaching past the area gives negative space, which counts as 0.
    const auto room = [](int space, int wanted) { return std::clamp(space, 0, wanted); };
    return {room(card.left() - available.left(), shadow.left()), room(card.top() - available.top(), shadow.top()),
            room(available.right() - card.right(), shadow.right()),
            room(available.bottom() - card.bottom(), shadow.bottom())};
}

QPoint trayAnchor(const QRect& trayGeometry, const QRect& available)
{
    const bool top = trayGeometry.center().y() < available.center().y();
    // QRect's bottom() is the last row inside, so an icon at y 0 with height 32 anchors at 32.
    return {trayGeometry.center().x(), top ? trayGeometry.bottom() + 1 : trayGeometry.top()};
}

QPoint logicalPoint(QPoint device, const QList<ScreenScale>& screens)
{
    for (const ScreenScale& screen : screens) {
        const QPoint origin = screen.geometry.topLeft();
        const QRect deviceArea(origin,
                               QSize(int(std::lround(screen.geometry.width() * screen.devicePixelRatio)),
                                     int(std::lround(screen.geometry.height() * screen.devicePixelRatio))));
        if (!deviceArea.contains(device))
            continue;
        const QPoint offset = device - origin;
        // At ratio 1.5 on a screen at the origin, (1500, 300) becomes (1000, 200). Rounding down
        // keeps the last device pixel on the screen: at ratio 2, 2559 gives 1279, not 1280.
        return origin
            + QPoint(int(std::floor(offset.x() / screen.devicePixelRatio)),
                     int(std::floor(offset.y() / screen.devicePixelRatio)));
    }
    return device;
}
