#pragma once

#include "Brindlewick/style/palette/BrandPalette.h"

#include <QAbstractButton>

// The capsule button of the offline notice: the title in Geist Medium 15 in
// the palette's on-ink colour, 28 px inset left and right, at least 140 by
// 44 px, on a capsule of the palette's ink; opacity 0.85 while pressed. The
// capsule is also its hit area. No hover, focus or disabled look of its own.
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal horizontalInset = 28;
    static constexpr qreal minimumWidth = 140;
    static constexpr qreal minimumHeight = 44;

    PillButton(const QString& title, const BrandPalette& palette, QWidget* parent = nullptr);

    void setBrandPalette(const BrandPalette& palette);
    qreal bodyOpacity() const { return isDown() ? 0.85 : 1; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QPainterPath capsule() const;

    BrandPalette m_palette;
};
