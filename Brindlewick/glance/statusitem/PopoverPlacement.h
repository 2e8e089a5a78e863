#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the glance's card may lie on a screen of geometry `screen` whose free
// area is `available`, when its window carries a shadow of `shadow` around
// the card: inside the free area, and far enough inside the screen that the
// shadow shows in full (it may fall over a panel, never off the screen).
QRect popoverArea(const QRect& screen, const QRect& available, const QMargins& shadow = {});

// Where the glance's card of `size` opens for a click at `anchor` (logical
// global coordinates) on a screen of geometry `screen` whose free area is
// `available`. The popover sits on the side of the click away from the panel
// it came from: below a click on a top panel, above one on a bottom panel,
// right of a left panel, left of a right panel. The panel is the side where
// the click lies outside the free area or, for a click inside it, the
// nearest screen edge. Centred on the click along that edge, 4 px from it,
// then moved inside popoverArea(). A card taller than that area gets the
// area's height (its content scrolls); the result always lies inside the
// area except for a width wider than the area, which starts at its left.
QRect popoverGeometry(QSize size, QPoint anchor, const QRect& screen, const QRect& available,
                      const QMargins& shadow = {});

// What is left of a card's `shadow` when the window that carries it may not
// reach beyond `available` (a window manager keeps it inside the work area):
// on each side the room between `card` and the area's edge, at most the
// shadow's own. A card flush with a panel then casts no shadow over it.
QMargins shadowWithin(const QRect& card, const QMargins& shadow, const QRect& available);

// The anchor a tray icon's geometry gives: the middle of its edge that faces
// the inside of the screen.
QPoint trayAnchor(const QRect& trayGeometry, const QRect& available);

// A screen as the device-to-logical conversion needs it: its logical
// geometry and its device pixel ratio.
struct ScreenScale {
    QRect geometry;
    qreal devicePixelRatio = 1;
};

// A point in device pixels (as a status-item host reports a click) in
// logical coordinates: each screen keeps its top-left corner and divides the
// distance from it by its ratio. The screen whose device area holds the
// point decides; a point on no screen is returned unchanged.
QPoint logicalPoint(QPoint device, const QList<ScreenScale>& screens);
