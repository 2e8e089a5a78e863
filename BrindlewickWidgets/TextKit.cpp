#include "BrindlewickWidgets/TextKit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace widgets {

QFont TextStyle::font(double scale) const
{
    QFont result = WidgetPalette::font(face, size * scale);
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
    const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    drawLine(painter, font, color, shown, baselineLeft, maxWidth);
    const double y = baselineLeft.y() - metrics.strikeOutPos();
    painter.setPen(QPen(color, std::max(1.0, metrics.lineWidth())));
    painter.drawLine(QPointF(baselineLeft.x(), y), QPointF(baselineLeft.x() + metrics.horizontalAdvance(shown), y));
}

QRectF hairline(double left, double y, double width)
{
    return {left, std::round(y), width, 1};
}

double drawWrapped(QPainter& painter, const QFont& font, const QColor& color, const QString& text, const QRectF& box,
                   int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    int count = 0;
    while (maxLines == 0 || count < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++count;
    }
    layout.endLayout();
    painter.setPen(color);
    layout.draw(&painter, box.topLeft());
    return y;
}

} // namespace TextKit

} // namespace widgets
