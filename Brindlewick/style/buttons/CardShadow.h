#pragma once

#include <QMargins>
#include <QPixmap>
#include <QRect>

class QPainter;

// The soft shadow under a floating card (the capture panel, the glance
// popover) on a desktop that composites translucent windows: it fades out
// over `blur` pixels all round and is dropped `drop` pixels down. A window
// that carries it is larger than its card by `margins()` and paints the
// shadow there, behind the card.
class CardShadow {
public:
    static constexpr int blur = 24;
    static constexpr int drop = 8;
    // The shadow's darkest alpha, right at the card's edge.
    static constexpr int darkestAlpha = 56;

    // Room for the shadow around the card: the blur on every side, less the
    // drop above and more of it below.
    static QMargins margins();

    // Paints the shadow of a card at `card` whose corners are rounded by
    // `cornerRadius` (continuous corners, as GlanceShape draws them). The
    // image is kept for the next paint of a card of the same size.
    void paint(QPainter& painter, const QRect& card, qreal cornerRadius);

private:
    QPixmap m_image;
    qreal m_cornerRadius = -1;
};
