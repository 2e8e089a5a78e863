/*
 * Hands the drawing of the button's body to a caller's callback and adds only the pressed opacity;
 * paint reads both callback and palette afresh, so the setters need just a repaint.
 */
#include "Brindlewick/style/buttons/GlanceRingButton.h"

#include <QPainter>

GlanceRingButton::GlanceRingButton(const GlanceShape& shape, const GlancePalette& palette, const QSizeF& size,
                                   QWidget* parent)
    : GlanceRingedButton(parent)
    , m_shape(shape)
    , m_palette(palette)
    , m_size(size)
{
}

void GlanceRingButton::setLabelPainter(LabelPainter painter)
{
    m_labelPainter = std::move(painter);
    update();
}

void GlanceRingButton::setGlancePalette(const GlancePalette& palette)
{
    m_palette = palette;
    update();
}

void GlanceRingButton::paintControl(QPainter& painter, const QRectF& control)
{
    // Calling an empty std::function throws, so without a painter the body stays blank.
    if (!m_labelPainter)
        return;
    painter.setOpacity(bodyOpacity());
    m_labelPainter(painter, control);
}
