#include "Brindlewick/glance/statusitem/PopoverPlacement.h"

#include <algorithm>

namespace {

// Space between the panel and the popover.
constexpr int gap = 4;

int clampInto(int start, int length, int areaStart, int areaLength)
{
    const int last = areaStart + areaLength - length;
    return std::max(areaStart, std::min(start, last));
}

} // namespace

QRect popoverGeometry(QSize size, QPoint anchor, const QRect& available)
{
    const bool below = anchor.y() < available.center().y();
    const int x = anchor.x() - size.width() / 2;
    const int y = below ? anchor.y() + gap : anchor.y() - gap - size.height();
    return {clampInto(x, size.width(), available.left(), available.width()),
            clampInto(y, size.height(), available.top(), available.height()), size.width(), size.height()};
}

QPoint trayAnchor(const QRect& trayGeometry, const QRect& available)
{
    const bool top = trayGeometry.center().y() < available.center().y();
    return {trayGeometry.center().x(), top ? trayGeometry.bottom() + 1 : trayGeometry.top()};
}
