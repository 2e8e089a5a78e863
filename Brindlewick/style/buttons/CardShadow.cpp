#include "Brindlewick/style/buttons/CardShadow.h"

#include "Brindlewick/style/buttons/GlanceShape.h"

#include <QPainter>

QMargins CardShadow::margins()
{
    return QMargins(blur, blur - drop, blur, blur + drop);
}

void CardShadow::paint(QPainter& painter, const QRect& card, qreal cornerRadius)
{
    const QSize size = card.size().grownBy(QMargins(blur, blur, blur, blur));
    if (m_image.size() != size || m_cornerRadius != cornerRadius) {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter shadow(&image);
        shadow.setRenderHint(QPainter::Antialiasing);
        shadow.setPen(Qt::NoPen);
        const QRectF base = QRectF(QPointF(blur, blur), QSizeF(card.size()));
        // Rounded rings from the outside in, each a little darker: a soft
        // edge that fades out over the blur's width.
        for (int step = blur; step > 0; --step) {
            const qreal t = 1.0 - qreal(step) / blur;
            shadow.setBrush(QColor(0, 0, 0, qRound(darkestAlpha * t * t / blur * 3)));
            const QRectF ring = base.adjusted(-step, -step, step, step);
            shadow.drawPath(GlanceShape::roundedRect(cornerRadius + step).path(ring));
        }
        m_image = image;
        m_cornerRadius = cornerRadius;
    }
    // The image is laid out as if undropped; the drop moves it down.
    painter.drawPixmap(card.left() - blur, card.top() - blur + drop, m_image);
}
