/*
 * Draws a task's round mark: a ring when open, and when done a check on either a filled disc or a
 * bare ring. CheckCircle::paint chooses the look from done and renderingMode, then hands the check
 * to drawCheckmark, which saves and restores the painter itself.
 */
#include "BrindlewickWidgets/CheckCircle.h"

#include <QPainter>
#include <QPainterPath>

namespace widgets {

void CheckCircle::paint(QPainter& painter, const QRectF& rect) const
{
    constexpr double border = 1.5;
    const bool solid = done && renderingMode == WidgetRenderingMode::fullColor;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (solid) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.primaryText());
        painter.drawEllipse(rect);
    }
    // The border lies inside the circle's edge.
    QPen pen(done ? palette.primaryText() : palette.outlineStroke(), border, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving the path in by 0.75 keeps the 1.5 wide ring
    // within rect.
    painter.drawEllipse(rect.adjusted(border / 2, border / 2, -border / 2, -border / 2));

    if (done)
        drawCheckmark(painter, rect.center(), 10, solid ? palette.onPrimaryFill() : palette.primaryText());
    painter.restore();
}

void drawCheckmark(QPainter& painter, QPointF centre, double pointSize, const QColor& color)
{
    // The offsets below are for a size of 10, where u is 1; size 20 doubles them and the stroke.
    const double u = pointSize / 10;
    QPainterPath check(centre + QPointF(-4.2 * u, 0.2 * u));
    check.lineTo(centre + QPointF(-1.3 * u, 3.1 * u));
    check.lineTo(centre + QPointF(4.2 * u, -3.4 * u));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(check, QPen(color, 1.9 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

} // namespace widgets
