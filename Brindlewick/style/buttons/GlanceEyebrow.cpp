/*
 * Draws a single line of text that gives way when space is short. Measuring and painting both use
 * the widget's font, set once in the constructor, so the size hint matches what is drawn.
 */
#include "Brindlewick/style/buttons/GlanceEyebrow.h"

#include "Brindlewick/style/fonts/GlanceFonts.h"

#include <QFontMetricsF>
#include <QPainter>

GlanceEyebrow::GlanceEyebrow(const QString& text, const QColor& colour, int size, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
{
    setFont(eyebrowFont(size));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont GlanceEyebrow::eyebrowFont(int size)
{
    QFont font = glanceMonoFont(size);
    // A size of 12 spaces the letters by 1.2 px.
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.1);
    return font;
}

void GlanceEyebrow::setText(const QString& text)
{
    m_text = text;
    // The text decides the preferred width, so the layout has to ask again; a new colour needs
    // only a repaint.
    updateGeometry();
    update();
}

void GlanceEyebrow::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

QSize GlanceEyebrow::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
}

QSize GlanceEyebrow::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the caption, and painting then elides it.
    return QSize(0, sizeHint().height());
}

void GlanceEyebrow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(font());
    painter.setPen(m_colour);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(m_text, Qt::ElideRight, width()));
}
