#pragma once

#include "Brindlewick/style/buttons/GlanceRingedButton.h"
#include "Brindlewick/style/palette/GlancePalette.h"

// A capsule button with a one-line title in Geist Medium 13, 14 px padding
// left and right and a fixed height (28 in the native views); its width
// follows the title. Four kinds:
//
// | kind         | text            | fill (rest / hover)            | border        | ring        |
// | primary      | onPrimaryFill   | primaryFill / same             | none          | accent      |
// | accentOnInk  | brand ink       | accentOnInk / same             | none          | accentOnInk |
// | outlineOnInk | onInk           | none / white at 0.08           | hairlineOnInk | accentOnInk |
// | outline      | primaryText     | none / hoverFill               | outlineStroke | accent      |
//
// Opacity: 0.45 when disabled, else 0.8 while pressed, else 0.92 while
// hovered, else 1. The hover fill follows the pointer also when disabled.
class GlancePillButton : public GlanceRingedButton {
    Q_OBJECT
public:
    enum class Kind { primary, accentOnInk, outlineOnInk, outline };

    static constexpr qreal standardHeight = 28;

    GlancePillButton(Kind kind, const GlancePalette& palette, const QString& title, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    GlancePalette glancePalette() const { return m_palette; }
    void setGlancePalette(const GlancePalette& palette);
    qreal controlHeight() const { return m_height; }
    void setControlHeight(qreal height);

    // What the pill paints now, for its state: fill, text, border and opacity.
    QColor fillColor() const;
    QColor textColor() const;
    QColor borderColor() const;
    qreal bodyOpacity() const;

    GlanceShape ringShape() const override { return GlanceShape::capsule(); }
    QColor ringColor() const override;

protected:
    QSizeF controlSize() const override;
    // Room for an ellipsis alone.
    QSizeF minimumControlSize() const override;
    void paintControl(QPainter& painter, const QRectF& control) override;

private:
    void restyle();

    Kind m_kind;
    GlancePalette m_palette;
    qreal m_height = standardHeight;
};
