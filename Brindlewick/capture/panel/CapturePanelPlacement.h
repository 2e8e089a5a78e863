#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Where the capture panel goes, as pure functions of the screens (Qt's
// coordinates: origin top left, y downward).
namespace CapturePanelPlacement {

struct Screen {
    QRect geometry; // the whole screen
    QRect available; // without panels and docks
};

// The area to place the panel in: the available area of the first screen
// whose geometry holds `pointer` (QRect::contains: right and bottom edges
// excluded), else of screen `primary`, else of the first; 1440 by 900 at the
// origin without any screen.
QRect availableAreaUnderPointer(const QList<Screen>& screens, QPoint pointer, int primary);

// The panel's frame in `available`: as wide as asked but never wider than
// the area, as high as asked but never higher; centred horizontally, its
// top edge a quarter of the area's height below the area's top, moved up so
// that its bottom stays inside the area.
QRect panelFrame(int width, int height, const QRect& available);

// The frame after a fit to `height`: the top edge and the width stay, the
// panel grows and shrinks downward.
QRect fittedFrame(const QRect& frame, int height);

} // namespace CapturePanelPlacement
