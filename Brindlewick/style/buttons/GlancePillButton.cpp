/*
 * Draws a capsule button whose kind selects its fill, text, border and ring colours from the
 * palette. The colour and opacity methods work out their answer from the current state on each
 * call, so a change of kind or palette needs only a repaint. The size comes from the title, the
 * font and the height, and painting uses the same font and padding as the measurement.
 */
#include "Brindlewick/style/buttons/GlancePillButton.h"

#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/palette/BrandColor.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal horizontalPadding = 14;
constexpr int titleSize = 13;

} // namespace

GlancePillButton::GlancePillButton(Kind kind, const GlancePalette& palette, const QString& title, QWidget* parent)
    : GlanceRingedButton(parent)
    , m_kind(kind)
    , m_palette(palette)
{
    setText(title);
    setFont(glanceSansFont(titleSize, QFont::Medium));
}

void GlancePillButton::setKind(Kind kind)
{
    m_kind = kind;
    update();
}

void GlancePillButton::setGlancePalette(const GlancePalette& palette)
{
    m_palette = palette;
    update();
}

void GlancePillButton::setControlHeight(qreal height)
{
    m_height = height;
    // The height is part of controlSize(), so the layout has to be told as well.
    updateGeometry();
    update();
}

QColor GlancePillButton::fillColor() const
{
    switch (m_kind) {
    case Kind::primary:
        return m_palette.primaryFill();
    case Kind::accentOnInk:
        return m_palette.accentOnInk();
    case Kind::outlineOnInk: {
        QColor white(Qt::white);
        white.setAlphaF(0.08f);
        return isHovering() ? white : QColor(Qt::transparent);
    }
    case Kind::outline:
        return isHovering() ? m_palette.hoverFill() : QColor(Qt::transparent);
    }
    // The switch handles each kind without a default; a new kind needs a case here and in the two
    // switches below.
    Q_UNREACHABLE();
}

QColor GlancePillButton::textColor() const
{
    switch (m_kind) {
    case Kind::primary:
        return m_palette.onPrimaryFill();
    case Kind::accentOnInk:
        return BrandColor::ink();
    case Kind::outlineOnInk:
        return m_palette.onInk();
    case Kind::outline:
        return m_palette.primaryText();
    }
    Q_UNREACHABLE();
}

QColor GlancePillButton::borderColor() const
{
    switch (m_kind) {
    case Kind::primary:
    case Kind::accentOnInk:
        return Qt::transparent;
    case Kind::outlineOnInk:
        return m_palette.hairlineOnInk();
    case Kind::outline:
        return m_palette.outlineStroke();
    }
    Q_UNREACHABLE();
}

// The order of the tests sets the precedence: a button both pressed and hovered gets 0.8, not
// 0.92.
qreal GlancePillButton::bodyOpacity() const
{
    if (!isEnabled())
        return 0.45;
    if (isDown())
        return 0.8;
    if (isHovering())
        return 0.92;
    return 1;
}

QColor GlancePillButton::ringColor() const
{
    // The two kinds meant for ink take the ring colour that goes with it.
    const bool onInk = m_kind == Kind::accentOnInk || m_kind == Kind::outlineOnInk;
    return onInk ? m_palette.accentOnInk() : m_palette.accent();
}

QSizeF GlancePillButton::controlSize() const
{
    const QFontMetricsF metrics(font());
    // The advance is rounded up before the padding is added: a title 61.3 wide gives 62 + 28 = 90.
    return QSizeF(std::ceil(metrics.horizontalAdvance(text())) + 2 * horizontalPadding, m_height);
}

QSizeF GlancePillButton::minimumControlSize() const
{
    const QFontMetricsF metrics(font());
    return QSizeF(std::ceil(metrics.horizontalAdvance(QStringLiteral("…"))) + 2 * horizontalPadding, m_height);
}

void GlancePillButton::paintControl(QPainter& painter, const QRectF& control)
{
    // Applies to fill, border and title together, so the pill fades as one.
    painter.setOpacity(bodyOpacity());
    const GlanceShape capsule = ringShape();
    painter.fillPath(capsule.path(control), fillColor());
    const QColor border = borderColor();
    // Kinds without a border return a transparent colour and skip the stroke.
    if (border.alpha() > 0) {
        // A 1 px line inside the edge.
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen covers half its width on either side of the path, so a path half a pixel further
        // in puts the line's outer side on the capsule's edge.
        painter.drawPath(capsule.path(control, -0.5));
    }
    painter.setFont(font());
    painter.setPen(textColor());
    const QRectF textArea = control.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    // One pixel of slack keeps rounding from eliding a title that fits: in the pill 90 wide, the
    // area is 62 and the limit 63.
    const QString title = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textArea.width() + 1);
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, title);
}
