/*
 * Breaks, measures and paints a block of text. layoutLines splits the text for a width and says
 * whether some of it was cut; the height, the shown strings, the tooltip and the painting all rest
 * on that answer, so they agree with each other. The setters store a value and then ask for a new
 * layout, a repaint or both. Offsets in lines and in coloured runs both count from the start of
 * the whole text.
 */
#include "Brindlewick/glance/views/GlanceText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

// A negative `maxLines` becomes 0, which means no limit.
GlanceText::GlanceText(const QString& text, const QFont& font, const QColor& colour, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_colour(colour)
    , m_maxLines(std::max(0, maxLines))
{
    setFont(font);
    // Wrapping text takes the height its width needs (a fixed policy would
    // keep the height of its preferred width).
    QSizePolicy policy(QSizePolicy::Preferred, m_maxLines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(m_maxLines != 1);
    setSizePolicy(policy);
}

void GlanceText::setText(const QString& text)
{
    if (text == m_text)
        return;
    // Runs are offsets into the text and stay as they are here, so a caller that uses them must
    // set them again for a new text.
    m_text = text;
    updateGeometry();
    // The width may stay the same while the new text fits or no longer fits, so no resize would
    // refresh the tooltip.
    updateToolTip();
    update();
}

void GlanceText::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void GlanceText::setLineSpacing(qreal extra)
{
    m_lineSpacing = extra;
    updateGeometry();
}

void GlanceText::setStrikeOut(bool strikeOut)
{
    m_strikeOut = strikeOut;
    m_font.setStrikeOut(strikeOut);
    update();
}

void GlanceText::setRuns(QList<Run> runs)
{
    m_runs = std::move(runs);
    update();
}

// The fixed policy and the minimum from minimumSizeHint work together: a box layout can then
// neither stretch nor squeeze the text.
void GlanceText::setKeepsIdealWidth(bool keeps)
{
    m_keepsIdealWidth = keeps;
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(keeps ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    setSizePolicy(policy);
    updateGeometry();
}

int GlanceText::lineHeight() const
{
    // Rounded up to whole pixels: a font height of 17.2 with 2 extra gives 20, so lines never
    // overlap by a fraction.
    return int(std::ceil(QFontMetricsF(m_font).height() + m_lineSpacing));
}

int GlanceText::idealWidth() const
{
    return int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_text)));
}

QList<GlanceText::Line> GlanceText::layoutLines(int width, bool* cut) const
{
    QList<Line> lines;
    *cut = false;
    // One line needs no wrapping: it covers the whole text and counts as cut when its ideal width
    // exceeds the room.
    if (m_maxLines == 1) {
        lines.append({0, int(m_text.size())});
        *cut = idealWidth() > width;
        return lines;
    }
    QTextLayout layout(m_text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A widget without a width yet would give 0 or less; the layout gets at least 1 px.
        line.setLineWidth(std::max(1, width));
        // A line past the limit proves that text is left over. With a limit of 2, the third line
        // sets `cut` and is not added.
        if (m_maxLines > 0 && lines.size() == m_maxLines) {
            *cut = true;
            break;
        }
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

QStringList GlanceText::shownLines(int width) const
{
    bool cut = false;
    const QList<Line> lines = layoutLines(width, &cut);
    QStringList shown;
    const QFontMetricsF metrics(m_font);
    // Compiled once: every paint asks for the lines.
    static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i == lines.size() - 1;
        // A cut last line takes all the remaining text, because the part that fits would be drawn
        // without an ellipsis.
        QString text = last && cut ? m_text.mid(lines[i].start) : m_text.mid(lines[i].start, lines[i].length);
        // Only the end is trimmed, so a character's index in the line plus the line's start is
        // still its index in the text, as the coloured runs need. A line of nothing but spaces
        // stays as it is.
        if (!last || !cut)
            text = text.trimmed().isEmpty() ? text : text.remove(trailingSpace);
        if (last && cut)
            text = metrics.elidedText(text.simplified(), Qt::ElideRight, width);
        shown.append(text);
    }
    return shown;
}

void GlanceText::updateToolTip()
{
    bool cut = false;
    layoutLines(width(), &cut);
    setToolTip(cut ? m_text : QString());
}

void GlanceText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateToolTip();
}

int GlanceText::heightForWidth(int width) const
{
    bool cut = false;
    return int(layoutLines(width, &cut).size()) * lineHeight();
}

QSize GlanceText::sizeHint() const
{
    if (m_maxLines == 1)
        return {idealWidth(), lineHeight()};
    return {idealWidth(), heightForWidth(idealWidth())};
}

QSize GlanceText::minimumSizeHint() const
{
    if (m_keepsIdealWidth)
        return sizeHint();
    // A minimum width of 0 lets a layout squeeze the text, which then wraps or is elided.
    return {0, lineHeight()};
}

void GlanceText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font);
    const QStringList lines = shownLines(width());
    bool cut = false;
    // The same width gives the same breaks as shownLines used, so `starts[i]` belongs to
    // `lines[i]`.
    const QList<Line> starts = layoutLines(width(), &cut);
    // Half of the extra spacing goes above the first line, the rest below it.
    qreal y = metrics.ascent() + m_lineSpacing / 2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Eliding also collapses inner spaces, so run offsets no longer fit this line and it is
        // drawn in the base colour.
        const bool elided = cut && i == lines.size() - 1;
        if (m_runs.isEmpty() || elided) {
            painter.setPen(m_colour);
            painter.drawText(QPointF(0, y), line);
        } else {
            // Draw the line piece by piece so coloured runs keep their colour.
            const int lineStart = starts[i].start;
            qreal x = 0;
            // Each pass draws up to the next change of colour. For a line of 12 characters
            // starting at 10 and a run at 15 of length 4, the pieces are 0 to 5 plain, 5 to 9
            // coloured and 9 to 12 plain. `end` is always beyond `k`, so the loop moves on. Where
            // runs overlap, the later one in the list gives the colour.
            for (int k = 0; k < line.size();) {
                const int at = lineStart + k;
                QColor colour = m_colour;
                int end = int(line.size());
                for (const Run& run : m_runs) {
                    if (at >= run.start && at < run.start + run.length) {
                        colour = run.colour;
                        end = std::min(end, run.start + run.length - lineStart);
                    } else if (run.start > at) {
                        end = std::min(end, run.start - lineStart);
                    }
                }
                const QString piece = line.mid(k, end - k);
                painter.setPen(colour);
                painter.drawText(QPointF(x, y), piece);
                x += metrics.horizontalAdvance(piece);
                k = end;
            }
        }
        y += lineHeight();
    }
}
