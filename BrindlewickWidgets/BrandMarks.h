#pragma once

#include "BrindlewickWidgets/WidgetPalette.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace widgets {

// A path drawn in a fixed view box, scaled uniformly into whatever rect it
// gets: centred vertically, and centred or flush left horizontally.
struct FittedShape {
    QPainterPath path;
    QRectF viewBox;
    bool alignLeading = false;

    double scaleFor(const QRectF& rect) const;
    QTransform transformFor(const QRectF& rect) const;
    QPainterPath pathIn(const QRectF& rect) const;
};

// The compact brand mark: a line with one loop that runs out into a dot.
struct MarkView {
    QColor lineColor;
    QColor dotColor;
    double height = 34;

    static const QRectF viewBox;
    static QPainterPath line();
    static QPainterPath dot();

    QSizeF size() const { return {63 * height / 34, height}; }
    double lineWidth() const { return 3.2 * height / 34; }
    // Draws the mark centred in `frame`.
    void paint(QPainter& painter, const QRectF& frame) const;
};

// The wider, freer drawing of the same motif, flush left in what it gets.
struct FenwoldView {
    QColor lineColor;
    QColor dotColor;

    static const QRectF viewBox;
    static QPainterPath line();
    static QPainterPath dot();

    static double scaleFor(const QSizeF& size);
    void paint(QPainter& painter, const QRectF& frame) const;
};

// The progress line's path for a rect: the mark's loop at the rect's height
// and a straight tail that stops 14 units (height / 26) short of the right.
QPainterPath progressLinePath(const QRectF& rect);

// The progress line: a track, the share done over it, and the end dot.
struct ProgressLineView {
    double fraction = 0;
    bool allDone = false;
    WidgetPalette palette{false};

    static constexpr double lineWidth = 1.5;
    // The share of the line drawn: never less than its first 14 %.
    static double displayedShare(double fraction);
    double dotRadius(double height) const { return (allDone ? 6.0 : 4.5) * height / 26; }
    QPointF dotCentre(const QRectF& frame) const;
    void paint(QPainter& painter, const QRectF& frame) const;
};

} // namespace widgets
