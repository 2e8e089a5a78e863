#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the glance opens for a click at `anchor` (global coordinates): centred
// on the click, below it when the click is in the upper half of the screen's
// available area (a top panel), above it otherwise (a bottom panel), then
// moved inside `available`. A popover larger than the area keeps its top-left
// corner at the area's.
QRect popoverGeometry(QSize size, QPoint anchor, const QRect& available);

// The anchor a tray icon's geometry gives: the middle of its edge that faces
// the inside of the screen.
QPoint trayAnchor(const QRect& trayGeometry, const QRect& available);
