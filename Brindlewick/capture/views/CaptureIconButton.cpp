/*
 * Keeps a symbol, a colour and a label for a button, and draws the symbol again whenever one of
 * the first two is set.
 */
#include "Brindlewick/capture/views/CaptureIconButton.h"

#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QPainter>

CaptureIconButton::CaptureIconButton(const QString& symbol, const QColor& colour, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_colour(colour)
{
    setFixedSize(frameSize, frameSize);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, so typing can go on.
    setFocusPolicy(Qt::NoFocus);
    setLabel(label);
}

void CaptureIconButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void CaptureIconButton::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void CaptureIconButton::setLabel(const QString& label)
{
    setToolTip(label);
    setAccessibleName(label);
}

void CaptureIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.45);
    // The middle of the 30-point frame is 15, so the glyph runs from 7.5 to 22.5.
    const QRectF glyph(QRectF(rect()).center() - QPointF(7.5, 7.5), QSizeF(15, 15));
    GlanceIcons::paint(painter, glyph, m_symbol, m_colour);
}
