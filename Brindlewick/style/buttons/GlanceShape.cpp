/*
 * Builds the outline that serves both as hit area (no outset) and as the centre line of the focus
 * ring (positive outset).
 */
#include "Brindlewick/style/buttons/GlanceShape.h"

#include <algorithm>

QPainterPath GlanceShape::path(const QRectF& rect, qreal outset) const
{
    QPainterPath path;
    switch (m_kind) {
    case Kind::circle: {
        // An 18 by 18 box with outset 2 gives radius 9 + 2 = 11; a large negative outset stops at
        // 0.
        const qreal radius = std::max<qreal>(0, std::min(rect.width(), rect.height()) / 2 + outset);
        path.addEllipse(rect.center(), radius, radius);
        break;
    }
    case Kind::capsule: {
        const QRectF grown = rect.adjusted(-outset, -outset, outset, outset);
        const qreal radius = std::min(grown.width(), grown.height()) / 2;
        path.addRoundedRect(grown, radius, radius);
        break;
    }
    case Kind::roundedRect: {
        const QRectF grown = rect.adjusted(-outset, -outset, outset, outset);
        // The corner radius grows with the box so both outlines keep the same corner centres: 6
        // with outset 2 becomes 8, capped at half the shorter side.
        const qreal radius = std::clamp<qreal>(m_cornerRadius + outset, 0, std::min(grown.width(), grown.height()) / 2);
        path.addRoundedRect(grown, radius, radius);
        break;
    }
    }
    return path;
}
