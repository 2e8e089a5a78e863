/*
 * Draws the brand's two line-and-dot marks and the progress line. Both marks hold their shape in
 * view-box coordinates, and FittedShape maps it into the target rect with one uniform scale before
 * strokeAndFill paints it. Since paths are mapped rather than the painter scaled, pen widths have
 * to be given in target units. The progress line has no view box: its loop grows with the rect's
 * height while its tail stretches to the rect's width.
 */
#include "BrindlewickWidgets/BrandMarks.h"

#include "Brindlewick/support/BrandMarkGeometry.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace widgets {

namespace {

QPen roundPen(const QColor& color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

// The dot is filled after the stroke, so it covers the line wherever the two overlap.
void strokeAndFill(QPainter& painter, const QPainterPath& line, const QPen& pen, const QPainterPath& dot,
                   const QColor& dotColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(line, pen);
    painter.fillPath(dot, dotColor);
    painter.restore();
}

} // namespace

double FittedShape::scaleFor(const QRectF& rect) const
{
    // The smaller ratio wins, so the whole view box fits in both directions. The view box needs a
    // width and height above zero, as both are divisors.
    return std::min(rect.height() / viewBox.height(), rect.width() / viewBox.width());
}

QTransform FittedShape::transformFor(const QRectF& rect) const
{
    const double s = scaleFor(rect);
    // A 300 by 140 box in a 600 by 140 rect gets scale 1: flush left it starts at the rect's left
    // edge, centred it starts 150 further in.
    const double x0 = alignLeading ? rect.left() : rect.left() + (rect.width() - viewBox.width() * s) * 0.5;
    const double y0 = rect.top() + (rect.height() - viewBox.height() * s) * 0.5;
    return QTransform(s, 0, 0, s, x0 - viewBox.left() * s, y0 - viewBox.top() * s);
}

QPainterPath FittedShape::pathIn(const QRectF& rect) const
{
    return transformFor(rect).map(path);
}

const QRectF MarkView::viewBox = BrandMarkGeometry::viewBox;

QPainterPath MarkView::line()
{
    return BrandMarkGeometry::line();
}

QPainterPath MarkView::dot()
{
    return BrandMarkGeometry::dot();
}

void MarkView::paint(QPainter& painter, const QRectF& frame) const
{
    // The mark keeps the size that follows from its height; the frame gives only the centre, so a
    // smaller frame doesn't shrink it.
    QRectF box(QPointF(), size());
    box.moveCenter(frame.center());
    strokeAndFill(painter, FittedShape{line(), viewBox, false}.pathIn(box), roundPen(lineColor, lineWidth()),
                  FittedShape{dot(), viewBox, false}.pathIn(box), dotColor);
}

const QRectF FenwoldView::viewBox(0, 0, 300, 140);

QPainterPath FenwoldView::line()
{
    QPainterPath path(QPointF(20, 90));
    path.cubicTo(QPointF(50, 20), QPointF(70, 110), QPointF(100, 50));
    path.cubicTo(QPointF(120, 10), QPointF(150, 100), QPointF(130, 70));
    path.cubicTo(QPointF(110, 40), QPointF(170, 30), QPointF(175, 60));
    path.cubicTo(QPointF(178, 80), QPointF(200, 62), QPointF(230, 62));
    // The line stops at 268, one unit before the dot's left edge at 269. The round cap of the
    // 4-unit pen reaches 270 and closes the gap.
    path.lineTo(268, 62);
    return path;
}

QPainterPath FenwoldView::dot()
{
    QPainterPath path;
    path.addEllipse(QRectF(269, 53, 18, 18));
    return path;
}

double FenwoldView::scaleFor(const QSizeF& size)
{
    return std::min(size.height() / viewBox.height(), size.width() / viewBox.width());
}

void FenwoldView::paint(QPainter& painter, const QRectF& frame) const
{
    strokeAndFill(painter, FittedShape{line(), viewBox, true}.pathIn(frame),
                  roundPen(lineColor, 4 * scaleFor(frame.size())), FittedShape{dot(), viewBox, true}.pathIn(frame),
                  dotColor);
}

QPainterPath progressLinePath(const QRectF& rect)
{
    // At height 26 and width 100 a unit is 1: the loop ends at x = 28, the tail at 86, and
    // dotCentre lies at 93. Below 42 units of width the tail would run back to the left.
    const double u = rect.height() / 26;
    const auto at = [&](double x, double y) { return QPointF(rect.left() + x * u, rect.top() + y * u); };
    QPainterPath path(at(2.8, 22.4));
    path.cubicTo(at(12.6, 22.4), at(21, 18.2), at(22.4, 11.2));
    path.cubicTo(at(23.8, 4.2), at(16.8, 2.8), at(15.4, 8.4));
    path.cubicTo(at(14, 14), at(21, 16.8), at(28, 16.8));
    path.lineTo(rect.right() - 14 * u, rect.top() + 16.8 * u);
    return path;
}

double ProgressLineView::displayedShare(double fraction)
{
    // Written as a negation so that NaN also lands on the minimum share. A fraction of 0.5 gives
    // 0.14 + 0.43 = 0.57.
    if (!(fraction > 0))
        return 0.14;
    return 0.14 + 0.86 * std::min(fraction, 1.0);
}

QPointF ProgressLineView::dotCentre(const QRectF& frame) const
{
    const double u = frame.height() / 26;
    return {frame.right() - 7 * u, frame.top() + 16.8 * u};
}

void ProgressLineView::paint(QPainter& painter, const QRectF& frame) const
{
    const QPainterPath path = progressLinePath(frame);
    const double share = displayedShare(fraction);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, roundPen(palette.hairline(), lineWidth));

    // The share done: the path trimmed by length, as one dash of that length.
    QPen progress = roundPen(palette.primaryText(), lineWidth);
    // Dash lengths count in pen widths, hence the division by lineWidth. The gap is twice the
    // path's length, so no second dash can begin. A full share keeps the solid pen.
    if (share < 1) {
        const double length = path.length() / lineWidth;
        progress.setDashPattern({share * length, 2 * length});
    }
    painter.strokePath(path, progress);

    const double r = dotRadius(frame.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(allDone ? palette.accent() : palette.hairline());
    painter.drawEllipse(dotCentre(frame), r, r);
    painter.restore();
}

} // namespace widgets
