#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// The brand mark's geometry, in design units inside its view box (origin
// (1, 1), 63 by 34): one looping line, (4,32) curving up through (32,16) and
// (22,12), back down to (40,24), then straight to (56,24), and a dot of
// radius 3.6 around (59,24) that overlaps its end. The style kit's mark and
// the widgets' mark both draw it, each fitting the view box into its frame;
// Qt Gui only, since the widget plug-in may not link Qt Widgets.
namespace BrandMarkGeometry {

inline constexpr QRectF viewBox{1, 1, 63, 34};

inline QPainterPath line()
{
    QPainterPath path(QPointF(4, 32));
    path.cubicTo(QPointF(18, 32), QPointF(30, 26), QPointF(32, 16));
    path.cubicTo(QPointF(34, 6), QPointF(24, 4), QPointF(22, 12));
    path.cubicTo(QPointF(20, 20), QPointF(30, 24), QPointF(40, 24));
    path.lineTo(56, 24);
    return path;
}

inline QPainterPath dot()
{
    QPainterPath path;
    path.addEllipse(QRectF(55.4, 20.4, 7.2, 7.2));
    return path;
}

} // namespace BrandMarkGeometry
