#pragma once

#include "Brindlewick/support/BrandMarkGeometry.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

// The brand mark (BrandMarkGeometry) fitted into a frame: both shapes map the
// view box by the same fit, scaled without distortion to the frame's smaller
// ratio and centred in it.
namespace VozodeShapes {

inline constexpr QRectF viewBox = BrandMarkGeometry::viewBox;

// The fit of the view box into `frame`.
QTransform fit(const QRectF& frame);

// `path` cut to the part from its start to `progress` (0 to 1, clamped) of
// its length, measured along the flattened outline; empty at 0.
QPainterPath trimmed(const QPainterPath& path, qreal progress);

} // namespace VozodeShapes

// The mark's line, fitted into `frame`.
struct VozodeLineShape {
    static QPainterPath path(const QRectF& frame);
};

// The mark's dot, fitted into `frame`.
struct VozodeDotShape {
    static QPainterPath path(const QRectF& frame);
};
