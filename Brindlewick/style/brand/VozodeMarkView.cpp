/*
 * Shows the brand mark as a widget and lends the same drawing to other views. The setters store a
 * value and schedule a repaint, and paintEvent() hands the stored state to the static paint(),
 * which depends on its arguments alone. The size is fixed at construction, so no setter touches
 * the layout.
 */
#include "Brindlewick/style/brand/VozodeMarkView.h"

#include "Brindlewick/style/brand/VozodeShapes.h"

#include <QPainter>
#include <cmath>

VozodeMarkView::VozodeMarkView(qreal markWidth, const BrandPalette& palette, QWidget* parent)
    : QWidget(parent)
    , m_width(markWidth)
    , m_palette(palette)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

void VozodeMarkView::setProgress(qreal progress)
{
    // Clamped because an animation with an overshooting curve can deliver values outside 0 to 1.
    m_progress = std::clamp<qreal>(progress, 0, 1);
    update();
}

void VozodeMarkView::setDotOpacity(qreal opacity)
{
    m_dotOpacity = std::clamp<qreal>(opacity, 0, 1);
    update();
}

void VozodeMarkView::setBrandPalette(const BrandPalette& palette)
{
    m_palette = palette;
    update();
}

QSize VozodeMarkView::sizeHint() const
{
    // Rounded up so that the mark is not cut off: a width of 100 gives a height of 53.97, hence 54
    // pixels.
    return QSize(int(std::ceil(m_width)), int(std::ceil(markHeight())));
}

void VozodeMarkView::paint(QPainter& painter, const QPointF& origin, qreal width, qreal progress, qreal dotOpacity,
                           const BrandPalette& palette)
{
    const qreal scale = width / 63;
    const QRectF frame(origin, QSizeF(width, width * 34 / 63));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath line = VozodeShapes::trimmed(VozodeLineShape::path(frame), progress);
    if (!line.isEmpty()) {
        QPen pen(palette.ink(), scale * 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.strokePath(line, pen);
    }
    if (dotOpacity > 0) {
        // Multiplied into the painter's opacity, so a caller that is fading its whole view fades
        // the dot along with it.
        painter.setOpacity(painter.opacity() * std::clamp<qreal>(dotOpacity, 0, 1));
        painter.fillPath(VozodeDotShape::path(frame), palette.accent());
    }
    painter.restore();
}

void VozodeMarkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Centred in case a layout gives the view more room than its size.
    const QPointF origin((width() - m_width) / 2, (height() - markHeight()) / 2);
    paint(painter, origin, m_width, m_progress, m_dotOpacity, m_palette);
}
