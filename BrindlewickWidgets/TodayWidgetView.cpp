/*
 * Paints the Today widget and says where a click toggles a task. Both paint and hitRegions build a
 * fresh TodayModel from the entry's snapshot and the current clock. The layout runs downwards:
 * header, progress line, rows, then an optional message. Painted and clickable circles are worked
 * out separately, in paintRow and circleRect, and line up because both start from rowsTop and step
 * by rowHeight; change one and the other has to follow.
 */
#include "BrindlewickWidgets/TodayWidgetView.h"

#include "BrindlewickWidgets/BWWidgetEntry.h"
#include "BrindlewickWidgets/BrandMarks.h"
#include "BrindlewickWidgets/CheckCircle.h"
#include "BrindlewickWidgets/TextKit.h"
#include "BrindlewickWidgets/WidgetActions.h"

#include <QPainter>

namespace widgets {

namespace {

const TextStyle titleStyle{WidgetFace::newsreaderMedium, 26};
const TextStyle doneStyle{WidgetFace::geistMonoRegular, 10, 1};
const TextStyle rowTitleStyle{WidgetFace::geistRegular, 13};
const TextStyle metaStyle{WidgetFace::geistMonoRegular, 10, 0.6};
const TextStyle emptyStyle{WidgetFace::newsreaderItalic, 18.5};

// Under the title line come 9.5 of space, 24 for the progress line and 7.5 of space, so the first
// row starts 41 below the header.
constexpr double progressHeight = 24;
constexpr double progressAbove = 9.5;
constexpr double progressBelow = 7.5;
constexpr double rowSpacing = 11;
constexpr double rowLineSpacing = 2;
constexpr double emptyMessageAbove = 13;

// The cast is unchecked: the entry has to be a BWWidgetEntry, or the behaviour is undefined.
const BWWidgetEntry& asEntry(const platform::WidgetEntry& entry)
{
    return static_cast<const BWWidgetEntry&>(entry);
}

QRectF content(const QRectF& bounds)
{
    const double p = WidgetPalette::largePadding;
    return bounds.adjusted(p, p, -p, -p);
}

// The done label sits on the title's baseline and adds no height of its own.
double headerHeight()
{
    return TextKit::lineHeight(titleStyle.font());
}

void paintRow(QPainter& painter, const QRectF& rowRect, const TodayModel::Row& row, const WidgetPalette& palette)
{
    // Row tops advance by 44.5 but the rule is rounded: rows at 100, 144.5 and 189 get rules at
    // 100, 145 and 189.
    painter.fillRect(TextKit::hairline(rowRect.left(), rowRect.top(), rowRect.width()), palette.hairline());
    const QRectF circle(rowRect.left(), rowRect.center().y() - TodayWidgetView::circleSize / 2,
                        TodayWidgetView::circleSize, TodayWidgetView::circleSize);
    CheckCircle{row.isCompleted, palette}.paint(painter, circle);

    const QFont titleFont = rowTitleStyle.font();
    const QFont metaFont = metaStyle.font();
    // Title and meta form one block, centred on the same height as the circle.
    const double textHeight = TextKit::lineHeight(titleFont) + rowLineSpacing + TextKit::lineHeight(metaFont);
    const double textLeft = circle.right() + rowSpacing;
    const double textWidth = rowRect.right() - textLeft;
    const double top = rowRect.center().y() - textHeight / 2;
    const QPointF titleBaseline(textLeft, top + TextKit::ascent(titleFont));
    if (row.isCompleted)
        TextKit::drawStruckLine(painter, titleFont, palette.tertiaryText(), row.title, titleBaseline, textWidth);
    else
        TextKit::drawLine(painter, titleFont, palette.primaryText(), row.title, titleBaseline, textWidth);
    TextKit::drawLine(
        painter, metaFont, palette.tertiaryText(), row.meta,
        QPointF(textLeft, top + TextKit::lineHeight(titleFont) + rowLineSpacing + TextKit::ascent(metaFont)),
        textWidth);
}

} // namespace

double TodayWidgetView::rowsTop(const QRectF& bounds)
{
    return content(bounds).top() + headerHeight() + progressAbove + progressHeight + progressBelow;
}

QRectF TodayWidgetView::circleRect(const QRectF& bounds, int index)
{
    // For index 2 the centre is 2 * 44.5 + 22.25 = 111.25 below rowsTop, and the circle runs from
    // 101 to 121.5.
    const double centre = rowsTop(bounds) + index * rowHeight + rowHeight / 2;
    return {content(bounds).left(), centre - circleSize / 2, circleSize, circleSize};
}

void TodayWidgetView::paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
                            platform::WidgetScheme scheme) const
{
    const WidgetPalette palette(scheme == platform::WidgetScheme::dark);
    const TodayModel model = TodayModel::make(asEntry(entry).snapshot(), WidgetClock::current());
    const QRectF box = content(bounds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(bounds, palette.background());

    // Header: title and done label on the title's baseline.
    const QFont titleFont = titleStyle.font();
    const QFont doneFont = doneStyle.font();
    const double baseline = box.top() + TextKit::ascent(titleFont);
    // Measured before the title is drawn, because the title gets what the label leaves, less a gap
    // of 8.
    const double doneWidth = TextKit::width(doneFont, model.doneLabel);
    TextKit::drawLine(painter, titleFont, palette.primaryText(), model.title, QPointF(box.left(), baseline),
                      box.width() - doneWidth - 8);
    // The extra 1 is slack, so that rounding in the measured width does not elide the label.
    TextKit::drawLine(painter, doneFont, palette.secondaryText(), model.doneLabel,
                      QPointF(box.right() - doneWidth, baseline), doneWidth + 1);

    const double progressTop = box.top() + headerHeight() + progressAbove;
    ProgressLineView{model.fraction, model.allDone, palette}.paint(
        painter, QRectF(box.left(), progressTop, box.width(), progressHeight));

    double y = rowsTop(bounds);
    for (const TodayModel::Row& row : model.rows) {
        paintRow(painter, QRectF(box.left(), y, box.width(), rowHeight), row, palette);
        y += rowHeight;
    }
    // Here y stands just under the last row, or at rowsTop when there are no rows, so the message
    // follows whatever was drawn.
    if (model.emptyMessage) {
        painter.fillRect(TextKit::hairline(box.left(), y, box.width()), palette.hairline());
        y += 1 + emptyMessageAbove;
        TextKit::drawWrapped(painter, emptyStyle.font(), palette.secondaryText(), *model.emptyMessage,
                             QRectF(box.left(), y, box.width(), box.bottom() - y));
    }
    painter.restore();
}

QUrl TodayWidgetView::widgetURL(const platform::WidgetEntry&) const
{
    return WidgetLink::tasks();
}

QList<platform::WidgetHitRegion> TodayWidgetView::hitRegions(const QRectF& bounds,
                                                             const platform::WidgetEntry& entry) const
{
    const BWWidgetEntry& widgetEntry = asEntry(entry);
    QList<platform::WidgetHitRegion> regions;
    // An entry that may not change tasks still has its circles painted, but gets no regions for
    // them.
    if (!widgetEntry.canMutate())
        return regions;
    const TodayModel model = TodayModel::make(widgetEntry.snapshot(), WidgetClock::current());
    // Completed rows get a region too, so a ticked task can be unticked; index i has to be the
    // row's painted position.
    for (int i = 0; i < model.rows.size(); ++i)
        regions.append({circleRect(bounds, i), platform::WidgetIntent{ToggleTaskIntent::name, model.rows.at(i).id}});
    return regions;
}

} // namespace widgets
