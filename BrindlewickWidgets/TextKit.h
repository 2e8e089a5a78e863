#pragma once

#include "BrindlewickWidgets/WidgetPalette.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace widgets {

// Text for the widget views: a face at a fixed logical size, with tracking.
struct TextStyle {
    WidgetFace face = WidgetFace::geistRegular;
    double size = 13;
    double tracking = 0;

    QFont font(double scale = 1) const;
};

namespace TextKit {

// The font of `style` shrunk (down to `minimumScale` of its size) until
// `text` fits on one line of `width`.
QFont fitted(const TextStyle& style, const QString& text, double width, double minimumScale);

double width(const QFont& font, const QString& text);
double ascent(const QFont& font);
double lineHeight(const QFont& font);

// One line with its baseline at `baselineLeft`, elided at `maxWidth`;
// `strike` draws a line through it in `strikeColor`.
void drawLine(QPainter& painter, const QFont& font, const QColor& color, const QString& text, QPointF baselineLeft,
              double maxWidth);
void drawStruckLine(QPainter& painter, const QFont& font, const QColor& color, const QString& text,
                    QPointF baselineLeft, double maxWidth);

// A rule one logical pixel high at `y`, moved onto the whole pixel so that
// it stays sharp.
QRectF hairline(double left, double y, double width);

// The lines `text` wraps into at `width`, at most `maxLines` (0: no limit).
// When the text needs more, the last line shown ends in "…".
QStringList wrappedLines(const QFont& font, const QString& text, double width, int maxLines = 0);

// Lines one under the other from `topLeft`; returns the height used.
double drawLines(QPainter& painter, const QFont& font, const QColor& color, const QStringList& lines,
                 QPointF topLeft);

// Wrapped text from the top of `box` (see wrappedLines); returns the height
// used.
double drawWrapped(QPainter& painter, const QFont& font, const QColor& color, const QString& text, const QRectF& box,
                   int maxLines = 0);

} // namespace TextKit

} // namespace widgets
