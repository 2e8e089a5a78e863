#pragma once

#include "Brindlewick/style/buttons/GlanceRingedButton.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <functional>

// A button whose label draws its own look (a check circle, for example): the
// style adds only press feedback (opacity 0.75 while pressed), the shape as
// hit area and the focus ring on that shape in the palette's accent. No
// hover look and no disabled dimming.
//
//     auto* check = new GlanceRingButton(GlanceShape::circle(), palette, QSizeF(18, 18), this);
//     check->setLabelPainter([this](QPainter& p, const QRectF& r) { paintCheckCircle(p, r); });
class GlanceRingButton : public GlanceRingedButton {
    Q_OBJECT
public:
    using LabelPainter = std::function<void(QPainter& painter, const QRectF& control)>;

    GlanceRingButton(const GlanceShape& shape, const GlancePalette& palette, const QSizeF& size,
                     QWidget* parent = nullptr);

    void setLabelPainter(LabelPainter painter);
    void setGlancePalette(const GlancePalette& palette);

    qreal bodyOpacity() const { return isDown() ? 0.75 : 1; }

    GlanceShape ringShape() const override { return m_shape; }
    QColor ringColor() const override { return m_palette.accent(); }

protected:
    QSizeF controlSize() const override { return m_size; }
    void paintControl(QPainter& painter, const QRectF& control) override;

private:
    GlanceShape m_shape;
    GlancePalette m_palette;
    QSizeF m_size;
    LabelPainter m_labelPainter;
};
