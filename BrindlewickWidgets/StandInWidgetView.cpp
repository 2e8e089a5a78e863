/*
 * Serves several widget kinds from one class by comparing m_kind, drawing each as plain lines of
 * text with circles where it can be clicked. lines builds the text from the content models, paint
 * stacks it from the top, and hitRegions works out the clickable places, which paint then
 * outlines. hitRegions repeats paint's line heights to find the rows of the today kind, so the two
 * must be changed together. A kind that matches none of the comparisons gets no lines, no regions
 * and the app link.
 */
#include "BrindlewickWidgets/StandInWidgetView.h"

#include "BrindlewickWidgets/BWWidgetEntry.h"
#include "BrindlewickWidgets/Brief.h"
#include "BrindlewickWidgets/ContentModels.h"
#include "BrindlewickWidgets/WidgetActions.h"
#include "BrindlewickWidgets/WidgetConfigurations.h"
#include "BrindlewickWidgets/WidgetPalette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace widgets {

namespace {

constexpr double rowHeight = 22;
constexpr double buttonSize = 16;

// The cast is unchecked, so the entry has to be a BWWidgetEntry. The result refers to the same
// object and must not outlive it.
const BWWidgetEntry& asEntry(const platform::WidgetEntry& entry)
{
    return static_cast<const BWWidgetEntry&>(entry);
}

double paddingFor(const QRectF& bounds)
{
    // A width of exactly 250 still takes the small padding. paint and hitRegions both ask here,
    // which keeps their content boxes equal.
    return bounds.width() > 250 ? WidgetPalette::largePadding : WidgetPalette::smallPadding;
}

} // namespace

StandInWidgetView::StandInWidgetView(QString kind)
    : m_kind(std::move(kind))
{
}

bool StandInWidgetView::drawsOnInk() const
{
    return m_kind == WidgetKinds::brief || m_kind == WidgetKinds::capture;
}

QList<StandInWidgetView::Line> StandInWidgetView::lines(const BWWidgetEntry& entry) const
{
    // The clock is used for wording times. The moment that tasks are compared with comes from
    // entry.instant() instead.
    const WidgetClock clock = WidgetClock::current();
    const BWSnapshot& day = entry.snapshot();
    QList<Line> result;
    if (m_kind == WidgetKinds::today) {
        const TodayModel model = TodayModel::make(day, clock);
        result.append({model.title, true});
        result.append({model.doneLabel});
        // The leading spaces make room for the circle that hitRegions places at the left end of
        // the row.
        for (const TodayModel::Row& row : model.rows)
            result.append({QStringLiteral("      ") + row.title});
        if (model.emptyMessage)
            result.append({*model.emptyMessage});
    } else if (m_kind == WidgetKinds::upNext) {
        const UpNextModel model = UpNextModel::make(day, entry.instant(), clock);
        // A time of "9:30" with the period "AM" becomes "9:30 AM"; a word such as "Free" has no
        // period and stands alone.
        result.append({model.period ? model.time + QLatin1Char(' ') + *model.period : model.time, true});
        if (model.state.kind == UpNextModel::State::Kind::task)
            result.append({model.state.task.title});
    } else if (m_kind == WidgetKinds::inbox) {
        const InboxLines inbox = inboxLines(day, clock);
        result.append({inbox.eyebrow});
        result.append({inbox.main, true});
        if (inbox.detail)
            result.append({*inbox.detail});
    } else if (m_kind == WidgetKinds::brief) {
        const Brief brief(day, entry.instant(), clock);
        result.append({brief.eyebrow});
        result.append({brief.greeting, true});
        result.append({brief.headline});
        for (const BriefItem& item : brief.items)
            result.append({item.timeLabel + QStringLiteral("  ") + item.title});
        if (brief.footer)
            result.append({*brief.footer});
    } else if (m_kind == WidgetKinds::capture) {
        result.append({QStringLiteral("Quick capture"), true});
    }
    return result;
}

void StandInWidgetView::paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
                              platform::WidgetScheme scheme) const
{
    const WidgetPalette palette(scheme == platform::WidgetScheme::dark);
    const bool ink = drawsOnInk();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(bounds, ink ? palette.inkBackground() : palette.background());

    const double padding = paddingFor(bounds);
    const QRectF content = bounds.adjusted(padding, padding, -padding, -padding);
    // The same colour is given twice, so text on the ink background does not change with the
    // scheme.
    const QColor primary = ink ? WidgetPalette::color(0xF3EEE5, 0xF3EEE5, false) : palette.primaryText();
    const QColor secondary = ink ? WidgetPalette::color(0xA8A296, 0xA8A296, false) : palette.secondaryText();
    double y = content.top();
    for (const Line& line : lines(asEntry(entry))) {
        const QFont font = line.heading ? WidgetPalette::font(WidgetFace::newsreaderMedium, 20)
                                        : WidgetPalette::font(WidgetFace::geistRegular, 12);
        painter.setFont(font);
        painter.setPen(line.heading ? primary : secondary);
        // A line takes its font height plus 4, but at least 22: a font 15 high still gets 22, one
        // 24 high gets 28. hitRegions uses the same formula.
        const double height = std::max(rowHeight, QFontMetricsF(font).height() + 4);
        // Stops before the first line that would cross the bottom edge. In a content box 100 high,
        // four lines of 22 fit, and a fifth would end at 110.
        if (y + height > content.bottom())
            break;
        const QRectF box(content.left(), y, content.width(), height);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(line.text, Qt::ElideRight, content.width()));
        y += height;
    }

    // The buttons, as outlines where they will sit.
    painter.setPen(QPen(ink ? palette.inkRaised() : palette.outlineStroke(), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Asking hitRegions keeps the outlines on the real click areas. The inset of 1 leaves room for
    // the outer half of the 1.5 wide stroke.
    for (const platform::WidgetHitRegion& region : hitRegions(bounds, entry))
        painter.drawEllipse(region.rect.adjusted(1, 1, -1, -1));
    painter.restore();
}

QUrl StandInWidgetView::widgetURL(const platform::WidgetEntry& entry) const
{
    if (m_kind == WidgetKinds::today)
        return WidgetLink::tasks();
    // Before the first sync there are no tasks to open, so the click leads to the app itself.
    if (m_kind == WidgetKinds::upNext)
        return asEntry(entry).snapshot().isNeverSynced() ? WidgetLink::app() : WidgetLink::tasks();
    if (m_kind == WidgetKinds::inbox)
        return WidgetLink::inbox();
    if (m_kind == WidgetKinds::capture)
        return WidgetLink::capture(WidgetLink::CaptureMode::voice);
    // Reached by the brief kind and by a kind not compared above.
    return WidgetLink::app();
}

QList<platform::WidgetHitRegion> StandInWidgetView::hitRegions(const QRectF& bounds,
                                                               const platform::WidgetEntry& entry) const
{
    const BWWidgetEntry& widgetEntry = asEntry(entry);
    const double padding = paddingFor(bounds);
    const QRectF content = bounds.adjusted(padding, padding, -padding, -padding);
    QList<platform::WidgetHitRegion> regions;
    const auto toggle = [](const QString& id) {
        return platform::WidgetIntent{ToggleTaskIntent::name, id};
    };
    // An entry that cannot be changed gets no toggles, and so paint draws no circles for it
    // either.
    if (m_kind == WidgetKinds::today && widgetEntry.canMutate()) {
        // lines adds the done label even when it is empty, so exactly two lines come before the
        // first row, or before the message when there are no rows.
        const TodayModel model = TodayModel::make(widgetEntry.snapshot(), WidgetClock::current());
        // Rows start below the title (one heading line) and the done label.
        double y = content.top() + std::max(rowHeight, QFontMetricsF(WidgetPalette::font(WidgetFace::newsreaderMedium, 20)).height() + 4)
                   + std::max(rowHeight, QFontMetricsF(WidgetPalette::font(WidgetFace::geistRegular, 12)).height() + 4);
        const double step = std::max(rowHeight, QFontMetricsF(WidgetPalette::font(WidgetFace::geistRegular, 12)).height() + 4);
        for (const TodayModel::Row& row : model.rows) {
            // Centres the circle in its row: with a step of 22 and a size of 16, 3 are left above
            // and below.
            regions.append({QRectF(content.left(), y + (step - buttonSize) / 2, buttonSize, buttonSize), toggle(row.id)});
            y += step;
        }
    } else if (m_kind == WidgetKinds::upNext && widgetEntry.canMutate()) {
        const UpNextModel model = UpNextModel::make(widgetEntry.snapshot(), widgetEntry.instant(), WidgetClock::current());
        // done marks a day whose tasks are all completed, and the task then shown gets no toggle.
        // The free and unsynced states have no task to toggle.
        if (model.state.kind == UpNextModel::State::Kind::task && !model.state.done) {
            // A square of 32, twice the button size, in the bottom right corner of the content.
            regions.append({QRectF(content.right() - 2 * buttonSize, content.bottom() - 2 * buttonSize, 2 * buttonSize,
                                   2 * buttonSize),
                            toggle(model.state.task.id)});
        }
    } else if (m_kind == WidgetKinds::capture) {
        const QList<WidgetLink::CaptureMode> modes = WidgetLink::allCaptureModes();
        // Four squares with three gaps of 8 fill the width: a content width of 144 gives (144 -
        // 24) / 4 = 30 each. The 4 is fixed, so it has to agree with the number of modes in the
        // list.
        const double size = (content.width() - 3 * 8) / 4;
        for (qsizetype i = 0; i < modes.size(); ++i) {
            // These regions only open links and change no task, so this branch does not ask
            // canMutate.
            regions.append({QRectF(content.left() + double(i) * (size + 8), content.bottom() - size, size, size),
                            platform::WidgetIntent{OpenDeepLinkIntent::name, WidgetLink::capture(modes.at(i))}});
        }
    }
    return regions;
}

} // namespace widgets
