/*
 * Draws and sizes a capsule-shaped button on top of QAbstractButton, which handles the clicks and
 * the pressed state. Painting and hit testing share one path made from the current rectangle, so
 * they agree at any size.
 */
#include "Brindlewick/shell/overlay/PillButton.h"
#include "Brindlewick/style/buttons/GlanceShape.h"
#include "Brindlewick/style/fonts/BrandFonts.h"

#include <QPainter>
#include <QtMath>

PillButton::PillButton(const QString& title, const BrandPalette& palette, QWidget* parent)
    : QAbstractButton(parent)
    , m_palette(palette)
{
    setText(title);
    setFont(brandSansFont(15, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void PillButton::setBrandPalette(const BrandPalette& palette)
{
    // Colours do not affect the size, so a repaint is enough.
    m_palette = palette;
    update();
}

QSize PillButton::sizeHint() const
{
    const qreal textWidth = fontMetrics().horizontalAdvance(text());
    // The minimum width holds up to 84 px of text: 50 px gives 106, raised to 140, while 100 px
    // gives 156.
    const qreal height = std::max<qreal>(minimumHeight, fontMetrics().height());
    return QSize(qCeil(std::max(minimumWidth, textWidth + 2 * horizontalInset)), qCeil(height));
}

QPainterPath PillButton::capsule() const
{
    return GlanceShape::capsule().path(QRectF(rect()));
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(bodyOpacity());
    painter.fillPath(capsule(), m_palette.ink());
    painter.setPen(m_palette.onInk());
    painter.setFont(font());
    painter.drawText(QRectF(rect()).adjusted(horizontalInset, 0, -horizontalInset, 0), Qt::AlignCenter, text());
}

bool PillButton::hitButton(const QPoint& pos) const
{
    // Tests the pixel's centre, so (0, 0) is checked as (0.5, 0.5).
    return capsule().contains(QPointF(pos) + QPointF(0.5, 0.5));
}
