#pragma once

#include <QPainterPath>
#include <QRectF>

// The outline of a control and of its focus ring: a circle, a capsule or a
// box with rounded corners, fitted to a rectangle. Outsetting grows the
// outline on every side, and a rounded box's corner radius with it.
class GlanceShape {
public:
    enum class Kind { circle, capsule, roundedRect };

    static GlanceShape circle() { return GlanceShape(Kind::circle, 0); }
    static GlanceShape capsule() { return GlanceShape(Kind::capsule, 0); }
    static GlanceShape roundedRect(qreal cornerRadius) { return GlanceShape(Kind::roundedRect, cornerRadius); }

    Kind kind() const { return m_kind; }
    qreal cornerRadius() const { return m_cornerRadius; }

    // The outline fitted to `rect` (a circle is centred in it, as large as
    // fits), grown by `outset` on every side (negative shrinks).
    QPainterPath path(const QRectF& rect, qreal outset = 0) const;

    bool operator==(const GlanceShape&) const = default;

private:
    GlanceShape(Kind kind, qreal cornerRadius)
        : m_kind(kind)
        , m_cornerRadius(cornerRadius)
    {
    }
    Kind m_kind;
    qreal m_cornerRadius;
};
