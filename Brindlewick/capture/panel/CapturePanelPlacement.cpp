/*
 * Pure integer geometry: a caller picks an area from the screens and the pointer, places the
 * panel's frame in it, and can later change that frame's height without consulting the screens
 * again.
 */
#include "Brindlewick/capture/panel/CapturePanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace CapturePanelPlacement {

QRect availableAreaUnderPointer(const QList<Screen>& screens, QPoint pointer, int primary)
{
    for (const Screen& screen : screens) {
        if (screen.geometry.contains(pointer))
            return screen.available;
    }
    if (primary >= 0 && primary < screens.size())
        return screens[primary].available;
    if (!screens.isEmpty())
        return screens.first().available;
    return {0, 0, 1440, 900};
}

QRect panelFrame(int width, int height, const QRect& available)
{
    const int w = std::min(available.width(), width);
    const int h = std::min(available.height(), height);
    // Halves are rounded away from zero, as the placement's arithmetic does.
    const auto round = [](double value) { return int(std::round(value)); };
    const int x = round(available.left() + (available.width() - w) / 2.0);
    // The smaller offset wins. In an area 900 high with its top at 0, a panel 300 high gets
    // min(600, 225) = 225, while one 800 high gets min(100, 225) = 100 and ends at 900.
    const int y = round(available.top() + std::min(double(available.height() - h), available.height() / 4.0));
    return {x, y, w, h};
}

QRect fittedFrame(const QRect& frame, int height)
{
    return {frame.left(), frame.top(), frame.width(), height};
}

} // namespace CapturePanelPlacement
