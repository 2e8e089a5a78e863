/*
 * Paints a filled circle with a symbol in its middle, in colours and opacity that follow the
 * button's state. The setters change looks alone and so only repaint; diameter and symbol size are
 * fixed at construction.
 */
#include "Brindlewick/style/buttons/GlanceIconButton.h"

#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QPainter>

GlanceIconButton::GlanceIconButton(const QString& symbol, int symbolSize, qreal diameter, const QColor& fill,
                                   const QColor& hoverFill, const QColor& foreground, const GlancePalette& palette,
                                   QWidget* parent)
    : GlanceRingedButton(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_diameter(diameter)
    , m_colours{fill, hoverFill, foreground}
    , m_palette(palette)
{
}

void GlanceIconButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void GlanceIconButton::setSymbolWeight(QFont::Weight weight)
{
    m_symbolWeight = weight;
    update();
}

void GlanceIconButton::setColours(const Colours& colours)
{
    m_colours = colours;
    update();
}

void GlanceIconButton::setGlancePalette(const GlancePalette& palette)
{
    m_palette = palette;
    update();
}

QColor GlanceIconButton::currentFill() const
{
    // A disabled button keeps its resting fill under the pointer.
    return isHovering() && isEnabled() ? m_colours.hoverFill : m_colours.fill;
}

qreal GlanceIconButton::bodyOpacity() const
{
    // Tested first, so being disabled outranks being pressed.
    if (!isEnabled())
        return 0.45;
    return isDown() ? 0.75 : 1;
}

void GlanceIconButton::paintControl(QPainter& painter, const QRectF& control)
{
    // Set before both drawing steps, so circle and symbol fade alike.
    painter.setOpacity(bodyOpacity());
    painter.fillPath(ringShape().path(control), currentFill());
    // A square around the centre: a symbol of 15 in a circle of 30 lies 7.5 px in from each side.
    const QRectF symbolArea(control.center() - QPointF(m_symbolSize, m_symbolSize) / 2,
                            QSizeF(m_symbolSize, m_symbolSize));
    GlanceIcons::paint(painter, symbolArea, m_symbol, m_colours.foreground, m_symbolWeight);
}
