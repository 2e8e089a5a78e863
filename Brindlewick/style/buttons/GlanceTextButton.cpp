/*
 * Measures and paints a one-line title, with an underline while hovered. The size methods add the
 * same padding that paintControl() takes off, so at its natural size the title fits whole; in a
 * narrower control it is elided at paint time and text() stays complete for the base class to use
 * as tooltip. The base class supplies hover state, ring and clicks.
 */
#include "Brindlewick/style/buttons/GlanceTextButton.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal horizontalPadding = 6;
constexpr qreal verticalPadding = 4;

} // namespace

GlanceTextButton::GlanceTextButton(const QString& title, const QColor& colour, const GlancePalette& palette,
                                   const QFont& font, QWidget* parent)
    : GlanceRingedButton(parent)
    , m_colour(colour)
    , m_palette(palette)
{
    setText(title);
    setFont(font);
}

void GlanceTextButton::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void GlanceTextButton::setGlancePalette(const GlancePalette& palette)
{
    m_palette = palette;
    update();
}

qreal GlanceTextButton::bodyOpacity() const
{
    if (!isEnabled())
        return 0.45;
    return isDown() ? 0.7 : 1;
}

QSizeF GlanceTextButton::controlSize() const
{
    const QFontMetricsF metrics(font());
    return QSizeF(std::ceil(metrics.horizontalAdvance(text())) + 2 * horizontalPadding,
                  std::ceil(metrics.height()) + 2 * verticalPadding);
}

QSizeF GlanceTextButton::minimumControlSize() const
{
    const QFontMetricsF metrics(font());
    // A 10 px ellipsis gives a minimum width of 10 + 12 = 22; the height stays the natural one, as
    // the button gives way in width alone.
    return QSizeF(std::ceil(metrics.horizontalAdvance(QStringLiteral("…"))) + 2 * horizontalPadding,
                  controlSize().height());
}

void GlanceTextButton::paintControl(QPainter& painter, const QRectF& control)
{
    painter.setOpacity(bodyOpacity());
    const QRectF textArea = control.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QFontMetricsF metrics(font());
    // The extra pixel keeps a title that overruns by a fraction from being elided.
    const QString title = metrics.elidedText(text(), Qt::ElideRight, textArea.width() + 1);
    painter.setFont(font());
    painter.setPen(m_colour);
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, title);
    if (!showsUnderline())
        return;
    QColor underline = m_colour;
    underline.setAlphaF(underline.alphaF() * 0.5f);
    // Measured on the elided title, so the line is as long as what is drawn.
    const qreal width = metrics.horizontalAdvance(title);
    // Repeats the vertical centring of drawText() to find the baseline: an area at top 7 and 18
    // high, with a font of height 16 and ascent 12, gives 7 + 1 + 12 = 20.
    const qreal baseline = textArea.top() + (textArea.height() - metrics.height()) / 2 + metrics.ascent();
    const qreal y = baseline + metrics.underlinePos();
    const qreal left = textArea.center().x() - width / 2;
    // Flat caps end the line exactly at the title's edges; a square cap would add half the pen
    // width at both ends.
    painter.setPen(QPen(underline, std::max<qreal>(1, metrics.lineWidth()), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
}
