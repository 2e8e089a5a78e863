#pragma once

#include "Brindlewick/style/buttons/GlanceRingedButton.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <QFont>

// A text-only button: the title in the given font and colour, padded 6 px
// left and right and 4 px top and bottom, underlined (the colour at 0.5)
// while hovered and enabled. Opacity: 0.45 when disabled, else 0.7 while
// pressed, else 1 (hovering does not dim). Its ring is a box with 6 px
// corners in the palette's accent; the palette serves the ring only.
class GlanceTextButton : public GlanceRingedButton {
    Q_OBJECT
public:
    GlanceTextButton(const QString& title, const QColor& colour, const GlancePalette& palette, const QFont& font,
                     QWidget* parent = nullptr);

    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);
    void setGlancePalette(const GlancePalette& palette);

    bool showsUnderline() const { return isHovering() && isEnabled(); }
    qreal bodyOpacity() const;

    GlanceShape ringShape() const override { return GlanceShape::roundedRect(6); }
    QColor ringColor() const override { return m_palette.accent(); }

protected:
    QSizeF controlSize() const override;
    // Room for an ellipsis alone.
    QSizeF minimumControlSize() const override;
    void paintControl(QPainter& painter, const QRectF& control) override;

private:
    QColor m_colour;
    GlancePalette m_palette;
};
