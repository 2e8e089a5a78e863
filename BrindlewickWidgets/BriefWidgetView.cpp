/*
 * Paints the Morning brief card and computes where its parts go. Each paint builds a Brief from
 * the entry, passes it to layout for the positions, and then draws header, greeting, headline,
 * rows and footer at those places. Layout and painting measure text separately, so they have to
 * use the same styles, spacings and fitted fonts; a change to one side alone shifts text against
 * its box. Rows are stacked from the top and the footer is measured from the bottom. The card as a
 * whole links to the app and has no hit regions of its own.
 */
#include "BrindlewickWidgets/BriefWidgetView.h"

#include "BrindlewickWidgets/BWWidgetEntry.h"
#include "BrindlewickWidgets/BrandMarks.h"
#include "BrindlewickWidgets/TextKit.h"
#include "BrindlewickWidgets/WidgetActions.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace widgets {

namespace {

// The card is dark in both schemes: its texts and marks keep these colours.
const QColor lightText(0xF3EEE5);
// Marks what stands out: the brand mark's dot, the headline and the first row's dot.
const QColor accent(0xF06A95);
const QColor quietText(0xB9B2A6);
const QColor markLine(0xF5F1E8);
const QColor rule(0x3A3F49);

const TextStyle eyebrowStyle{WidgetFace::geistMonoRegular, 10, 1};
const TextStyle greetingStyle{WidgetFace::newsreaderMedium, 26};
const TextStyle headlineStyle{WidgetFace::newsreaderMediumItalic, 26};
const TextStyle timeStyle{WidgetFace::geistMonoRegular, 10, 1};
const TextStyle titleStyle{WidgetFace::geistMedium, 13};
const TextStyle metaStyle{WidgetFace::geistRegular, 11};
const TextStyle emptyStyle{WidgetFace::geistRegular, 13};
const TextStyle footerStyle{WidgetFace::geistRegular, 11};

constexpr double markHeight = 22.5;
constexpr double greetingAbove = 13;
constexpr double timelineAbove = 15;
constexpr double emptyLineAbove = 2;
constexpr double footerAbove = 9.5;
constexpr double footerSpacing = 7.5;
constexpr double railWidth = 9.5;
constexpr double dotAbove = 2;
constexpr double railSpacing = 11;
constexpr double rowTextSpacing = 2;
constexpr double rowBelow = 10;
constexpr double connectorWidth = 1.5;
constexpr double minimumScale = 0.8;

QString tr(const char* text)
{
    return QCoreApplication::translate("BriefWidgetView", text);
}

// The padded area that layout and paint both measure from.
QRectF content(const QRectF& bounds)
{
    const double p = WidgetPalette::largePadding;
    return bounds.adjusted(p, p, -p, -p);
}

// Adds up the same lines and gaps that paintRow draws, so the two must change together. The space
// below belongs to the row itself, which lets the connector cross it; the last row has neither.
double rowHeight(const BriefItem& item, bool isLast)
{
    double height = TextKit::lineHeight(timeStyle.font()) + rowTextSpacing + TextKit::lineHeight(titleStyle.font());
    if (item.meta)
        height += rowTextSpacing + TextKit::lineHeight(metaStyle.font());
    return isLast ? height : height + rowBelow;
}

// The taller of mark and eyebrow sets the height, and both are centred in it.
double headerHeight()
{
    return std::max(markHeight, TextKit::lineHeight(eyebrowStyle.font()));
}

QFont symbolFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

void paintRow(QPainter& painter, const QRectF& row, const QRectF& dot, const BriefItem& item, bool isFirst, bool isLast)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(isFirst ? accent : quietText);
    painter.drawEllipse(dot);
    // The connector runs from under this dot to the row's bottom, which is the next row's top. The
    // next dot starts dotAbove lower, so a gap of 2 remains before it.
    if (!isLast)
        painter.fillRect(
            QRectF(dot.center().x() - connectorWidth / 2, dot.bottom(), connectorWidth, row.bottom() - dot.bottom()),
            rule);

    // The text column starts 9.5 + 11 = 20.5 to the right of the row's edge, and its lines may use
    // the width that is left.
    const double left = row.left() + railWidth + railSpacing;
    const double width = row.right() - left;
    double y = row.top();
    // Here y is the top of the next line. The ascent is added to reach the baseline, and
    // afterwards y moves down by the line's height and the gap, which is why the calls below must
    // run in reading order.
    const auto line = [&](const TextStyle& style, const QColor& color, const QString& text) {
        const QFont font = style.font();
        TextKit::drawLine(painter, font, color, text, QPointF(left, y + TextKit::ascent(font)), width);
        y += TextKit::lineHeight(font) + rowTextSpacing;
    };
    line(timeStyle, quietText, item.timeLabel);
    line(titleStyle, lightText, item.title);
    if (item.meta)
        line(metaStyle, quietText, *item.meta);
}

} // namespace

BriefWidgetView::Layout BriefWidgetView::layout(const QRectF& bounds, const Brief& brief)
{
    const QRectF box = content(bounds);
    Layout result;
    const MarkView mark{markLine, accent, markHeight};
    // The mark's width follows from its height: 63 * 22.5 / 34, about 41.7.
    result.mark = QRectF(QPointF(box.left(), box.top() + (headerHeight() - markHeight) / 2), mark.size());
    result.greetingTop = box.top() + headerHeight() + greetingAbove;
    // The greeting may be set smaller to fit, so the height comes from the fitted font. The
    // arguments must match those in paint, or the headline would sit at the wrong distance.
    result.headlineTop = result.greetingTop
        + TextKit::lineHeight(TextKit::fitted(greetingStyle, brief.greeting, box.width(), minimumScale));
    double y = result.headlineTop
        + TextKit::lineHeight(TextKit::fitted(headlineStyle, brief.headline, box.width(), minimumScale));
    // The empty line sits close under the headline, 2 below it, while rows start 15 below. Both
    // are measured from the same y, so this has to be taken before y moves on.
    result.emptyLineTop = y + emptyLineAbove;
    y += timelineAbove;
    for (qsizetype i = 0; i < brief.items.size(); ++i) {
        const double height = rowHeight(brief.items.at(i), i == brief.items.size() - 1);
        result.rows.append(QRectF(box.left(), y, box.width(), height));
        result.dots.append(QRectF(box.left(), y + dotAbove, railWidth, railWidth));
        y += height;
    }
    // Measured up from the bottom edge, so the number of rows doesn't move the footer. Without a
    // footer text the rule stays unset, which paint takes as the sign to draw neither.
    if (brief.footer) {
        const double footerHeight = footerAbove + TextKit::lineHeight(footerStyle.font());
        result.footerRule = TextKit::hairline(box.left(), box.bottom() - footerHeight, box.width());
    }
    return result;
}

void BriefWidgetView::paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
                            platform::WidgetScheme scheme) const
{
    // The cast is unchecked: the entry has to be a BWWidgetEntry, as the bundle's entryAt makes.
    const BWWidgetEntry& widgetEntry = static_cast<const BWWidgetEntry&>(entry);
    const WidgetPalette palette(scheme == platform::WidgetScheme::dark);
    // The brief is built for the entry's own instant, not the time of painting, so an entry
    // prepared for 14:00 leaves out what started before 14:00 whenever it is drawn.
    const Brief brief(widgetEntry.snapshot(), widgetEntry.instant(), WidgetClock::current());
    const Layout at = layout(bounds, brief);
    const QRectF box = content(bounds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(bounds, palette.inkBackground());

    MarkView{markLine, accent, markHeight}.paint(painter, at.mark);
    const QFont eyebrow = eyebrowStyle.font();
    // The eyebrow is set against the right edge, and its width is capped so that at least 8 stays
    // free beside the mark.
    const double eyebrowWidth = std::min(TextKit::width(eyebrow, brief.eyebrow), box.width() - at.mark.width() - 8);
    const double headerCentre = box.top() + headerHeight() / 2;
    const QFontMetricsF eyebrowMetrics(eyebrow);
    TextKit::drawLine(
        painter, eyebrow, quietText, brief.eyebrow,
        QPointF(box.right() - eyebrowWidth, headerCentre + (eyebrowMetrics.ascent() - eyebrowMetrics.descent()) / 2),
        eyebrowWidth);

    const QFont greeting = TextKit::fitted(greetingStyle, brief.greeting, box.width(), minimumScale);
    TextKit::drawLine(painter, greeting, lightText, brief.greeting,
                      QPointF(box.left(), at.greetingTop + TextKit::ascent(greeting)), box.width());
    const QFont headline = TextKit::fitted(headlineStyle, brief.headline, box.width(), minimumScale);
    TextKit::drawLine(painter, headline, accent, brief.headline,
                      QPointF(box.left(), at.headlineTop + TextKit::ascent(headline)), box.width());

    // Layout made one row and one dot for each item of this same brief, so the indexes match.
    for (qsizetype i = 0; i < brief.items.size(); ++i)
        paintRow(painter, at.rows.at(i), at.dots.at(i), brief.items.at(i), i == 0, i == brief.items.size() - 1);
    if (brief.items.isEmpty()) {
        // An empty list has two causes, and the text tells them apart: no sync so far, or a day
        // with nothing left.
        const QString text = widgetEntry.snapshot().isNeverSynced()
            ? tr("Your day shows up here once you're signed in.")
            : tr("Nothing scheduled, nothing waiting on you.");
        const QFont font = emptyStyle.font();
        TextKit::drawLine(painter, font, quietText, text, QPointF(box.left(), at.emptyLineTop + TextKit::ascent(font)),
                          box.width());
    }

    // The rule is set only when the brief has a footer, so reading the footer text below is valid.
    if (at.footerRule) {
        painter.fillRect(*at.footerRule, rule);
        const QFont font = footerStyle.font();
        const double baseline = at.footerRule->top() + footerAbove + TextKit::ascent(font);
        const QFont symbol = symbolFont();
        const QString sign = QStringLiteral("#");
        TextKit::drawLine(painter, symbol, quietText, sign, QPointF(box.left(), baseline), box.width());
        // The sign has its own font, so its width is measured with that font. Both share one
        // baseline, and the text gets the width that remains up to the right edge.
        const double left = box.left() + TextKit::width(symbol, sign) + footerSpacing;
        TextKit::drawLine(painter, font, quietText, *brief.footer, QPointF(left, baseline), box.right() - left);
    }
    painter.restore();
}

QUrl BriefWidgetView::widgetURL(const platform::WidgetEntry&) const
{
    return WidgetLink::app();
}

QList<platform::WidgetHitRegion> BriefWidgetView::hitRegions(const QRectF&, const platform::WidgetEntry&) const
{
    return {};
}

} // namespace widgets
