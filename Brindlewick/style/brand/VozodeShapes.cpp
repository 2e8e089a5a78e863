/*
 * Places the mark's line and dot in a frame and cuts a path to a share of its length. Both shapes
 * go through the same fit(), which keeps the dot in its place relative to the line at any frame
 * size.
 */
#include "Brindlewick/style/brand/VozodeShapes.h"

#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace VozodeShapes {

QTransform fit(const QRectF& frame)
{
    const qreal scale = std::min(frame.width() / viewBox.width(), frame.height() / viewBox.height());
    // Half of the spare room goes before the mark; the axis that set the scale has none.
    const QPointF offset = frame.topLeft()
        + QPointF(frame.width() - viewBox.width() * scale, frame.height() - viewBox.height() * scale) * 0.5;
    // p -> offset + (p - origin) * scale
    return QTransform(scale, 0, 0, scale, offset.x() - viewBox.left() * scale, offset.y() - viewBox.top() * scale);
}

// Measures the whole flattened path first, then walks it again, spending the wanted length. With
// segments of 10 and 30 and progress 0.5, 20 is to be spent: the first segment leaves 10, and the
// second is cut at a third.
QPainterPath trimmed(const QPainterPath& path, qreal progress)
{
    const qreal fraction = std::clamp<qreal>(progress, 0, 1);
    QPainterPath result;
    if (fraction <= 0)
        return result;
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    qreal total = 0;
    for (const QPolygonF& polygon : polygons) {
        for (qsizetype i = 1; i < polygon.size(); ++i)
            total += QLineF(polygon[i - 1], polygon[i]).length();
    }
    qreal remaining = total * fraction;
    for (const QPolygonF& polygon : polygons) {
        if (polygon.isEmpty())
            continue;
        result.moveTo(polygon.first());
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const QLineF segment(polygon[i - 1], polygon[i]);
            const qreal length = segment.length();
            if (length >= remaining) {
                // Zero length gets here only when nothing remains either, and the division would
                // be 0 / 0.
                if (length > 0)
                    result.lineTo(segment.pointAt(remaining / length));
                return result;
            }
            result.lineTo(polygon[i]);
            remaining -= length;
        }
    }
    return result;
}

} // namespace VozodeShapes

QPainterPath VozodeLineShape::path(const QRectF& frame)
{
    return VozodeShapes::fit(frame).map(BrandMarkGeometry::line());
}

QPainterPath VozodeDotShape::path(const QRectF& frame)
{
    return VozodeShapes::fit(frame).map(BrandMarkGeometry::dot());
}
