/*
 * Measures, fits, wraps and draws text for the widget views with Qt's font metrics. A TextStyle is
 * turned into a QFont first, and that same font has to go to both the measuring and the drawing
 * calls, or widths and baselines no longer agree. The drawing helpers leave their font and pen set
 * on the painter, so callers save and restore it around them.
 */
#include "BrindlewickWidgets/TextKit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace widgets {

QFont TextStyle::font(double scale) const
{
    QFont result = WidgetPalette::font(face, size * scale);
    // Tracking is scaled with the size, so a shrunk font keeps its proportions: at scale 0.6,
    // -0.74 becomes -0.444.
    if (tracking != 0)
        result.setLetterSpacing(QFont::AbsoluteSpacing, tracking * scale);
    return result;
}

namespace TextKit {

double width(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double ascent(const QFont& font)
{
    return QFontMetricsF(font).ascent();
}

double lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

QFont fitted(const TextStyle& style, const QString& text, double available, double minimumScale)
{
    // Steps of a twentieth of the size, as far as the smallest scale allows.
    for (double scale = 1; scale > minimumScale; scale -= 0.05) {
        const QFont font = style.font(scale);
        if (width(font, text) <= available)
            return font;
    }
    // The smallest size is returned without measuring, so the text may still be too wide and the
    // caller has to elide it.
    return style.font(minimumScale);
}

void drawLine(QPainter& painter, const QFont& font, const QColor& color, const QString& text, QPointF baselineLeft,
              double maxWidth)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(baselineLeft, QFontMetricsF(font).elidedText(text, Qt::ElideRight, maxWidth));
}

void drawStruckLine(QPainter& painter, const QFont& font, const QColor& color, const QString& text,
                    QPointF baselineLeft, double maxWidth)
{
    const QFontMetricsF metrics(font);
    // Elided here first so that the strike ends with the visible text, not where the full string
    // would.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    drawLine(painter, font, color, shown, baselineLeft, maxWidth);
    // strikeOutPos is a distance above the baseline, while y grows downwards.
    const double y = baselineLeft.y() - metrics.strikeOutPos();
    painter.setPen(QPen(color, std::max(1.0, metrics.lineWidth())));
    painter.drawLine(QPointF(baselineLeft.x(), y), QPointF(baselineLeft.x() + metrics.horizontalAdvance(shown), y));
}

QRectF hairline(double left, double y, double width)
{
    return {left, std::round(y), width, 1};
}

QStringList wrappedLines(const QFont& font, const QString& text, double width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the line (a link, say) breaks rather than overflows.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before textLength is read: it decides where this line ends and
        // the next begins.
        line.setLineWidth(width);
        // With maxLines 2, the first line is taken as wrapped and the second, reached when one is
        // stored, receives the whole remainder.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, cut with an ellipsis.
            const QString rest = text.mid(line.textStart());
            lines.append(line.textStart() + line.textLength() < text.size()
                             ? QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width)
                             : rest.trimmed());
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

double drawLines(QPainter& painter, const QFont& font, const QColor& color, const QStringList& lines,
                 QPointF topLeft)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    double y = 0;
    for (const QString& line : lines) {
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + y + metrics.ascent()), line);
        y += metrics.height();
    }
    return y;
}

double drawWrapped(QPainter& painter, const QFont& font, const QColor& color, const QString& text, const QRectF& box,
                   int maxLines)
{
    // The box's height clips nothing, so long text has to be limited through maxLines.
    return drawLines(painter, font, color, wrappedLines(font, text, box.width(), maxLines), box.topLeft());
}

} // namespace TextKit

} // namespace widgets
