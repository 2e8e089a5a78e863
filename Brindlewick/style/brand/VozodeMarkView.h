#pragma once

#include "Brindlewick/style/palette/BrandPalette.h"

#include <QWidget>

class QPainter;

// The brand mark: the looping line, drawn from its start up to `progress` of
// its length in the palette's ink (round caps and joins, width / 63 × 3.2 px
// wide), under the dot in the palette's accent at `dotOpacity`. The view is
// exactly `markWidth` by markWidth × 34 / 63 px. Animations drive progress
// and dotOpacity (both are Qt properties, so QPropertyAnimation works).
// Views that draw the mark inside their own painting call paint().
class VozodeMarkView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
    Q_PROPERTY(qreal dotOpacity READ dotOpacity WRITE setDotOpacity)
public:
    VozodeMarkView(qreal markWidth, const BrandPalette& palette, QWidget* parent = nullptr);

    qreal markWidth() const { return m_width; }
    qreal markHeight() const { return m_width * 34 / 63; }
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    qreal dotOpacity() const { return m_dotOpacity; }
    void setDotOpacity(qreal opacity);
    BrandPalette brandPalette() const { return m_palette; }
    void setBrandPalette(const BrandPalette& palette);

    // Paints a mark `width` wide with its top left at `origin`. At progress 0
    // no line is drawn at all (a round cap would leave a dot).
    static void paint(QPainter& painter, const QPointF& origin, qreal width, qreal progress, qreal dotOpacity,
                      const BrandPalette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_width;
    qreal m_progress = 1;
    qreal m_dotOpacity = 1;
    BrandPalette m_palette;
};
