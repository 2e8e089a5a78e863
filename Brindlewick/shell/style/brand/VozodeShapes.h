#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

// The brand mark's geometry, in design units inside its view box (origin
// (1, 1), 63 by 34): one looping line and a dot that overlaps its end.
// Both map the view box into a frame by the same fit: scaled without
// distortion to the frame's smaller ratio and centred in it.
namespace VozodeShapes {

inline constexpr QRectF viewBox{1, 1, 63, 34};

// The fit of the view box into `frame`.
QTransform fit(const QRectF& frame);

// `path` cut to the part from its start to `progress` (0 to 1, clamped) of
// its length, measured along the flattened outline; empty at 0.
QPainterPath trimmed(const QPainterPath& path, qreal progress);

} // namespace VozodeShapes

// The line: (4,32) curving up through (32,16) and (22,12), back down to
// (40,24), then straight to (56,24), fitted into `frame`.
struct VozodeLineShape {
    static QPainterPath path(const QRectF& frame);
};

// The dot: the circle of radius 3.6 around (59,24), fitted into `frame`.
struct VozodeDotShape {
    static QPainterPath path(const QRectF& frame);
};
