/*
 * Paints a filled rounded rectangle and an optional outline from two stored colours; setSurface()
 * replaces both and schedules the repaint.
 */
#include "Brindlewick/glance/views/CardSurface.h"

#include <QPainter>

CardSurface::CardSurface(QWidget* parent)
    : QWidget(parent)
{
}

void CardSurface::setSurface(const QColor& fill, std::optional<QColor> border)
{
    m_fill = fill;
    m_border = std::move(border);
    update();
}

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (m_border) {
        // Half a pixel inwards keeps the 1 px pen within the widget; the radius shrinks with it,
        // from 14 to 13.5.
        const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(*m_border, 1));
        painter.drawRoundedRect(inside, radius - 0.5, radius - 0.5);
    }
}
