/*
 * Shows the next task, or a short message when there is none, above a pill that can complete the
 * task. paint builds an UpNextModel from the entry's snapshot, its instant and the clock, takes
 * the wording from texts and the time font and title lines from fit, then stacks them downwards
 * while the pill hangs from the bottom edge. widgetURL and hitRegions need just the state, so they
 * call pickState with the same snapshot and instant.
 */
#include "BrindlewickWidgets/UpNextWidgetView.h"

#include "BrindlewickWidgets/BWWidgetEntry.h"
#include "BrindlewickWidgets/CheckCircle.h"
#include "BrindlewickWidgets/TextKit.h"
#include "BrindlewickWidgets/WidgetActions.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace widgets {

namespace {

const TextStyle eyebrowStyle{WidgetFace::geistMonoRegular, 10, 1};
const TextStyle timeStyle{WidgetFace::newsreaderMedium, 37, -0.74};
const TextStyle periodStyle{WidgetFace::geistMonoRegular, 10, 1};
const TextStyle titleStyle{WidgetFace::geistSemiBold, 13};
const TextStyle pillStyle{WidgetFace::geistMedium, 12};

constexpr double stackSpacing = 3.5;
constexpr double timeRowSpacing = 3.5;
// At 0.6 the time's size of 37 is down to 22.2; a time still too wide then is elided by paint.
constexpr double minimumTimeScale = 0.6;
constexpr int titleLines = 2;
constexpr double pillIconSpacing = 5.5;
constexpr double pillIconSize = 11;

QString tr(const char* text)
{
    return QCoreApplication::translate("UpNextWidgetView", text);
}

const BWWidgetEntry& asEntry(const platform::WidgetEntry& entry)
{
    return static_cast<const BWWidgetEntry&>(entry);
}

QRectF content(const QRectF& bounds)
{
    const double p = WidgetPalette::smallPadding;
    return bounds.adjusted(p, p, -p, -p);
}

// The capsule with the pill's label; `prominent` draws it in ink with light text.
void paintPill(QPainter& painter, const QRectF& rect, const UpNextWidgetView::Texts& texts,
               const WidgetPalette& palette)
{
    const bool prominent = !texts.quietPill;
    const QColor fill = prominent ? palette.primaryText() : palette.chipFill();
    const QColor text = prominent ? palette.onPrimaryFill() : palette.primaryText();
    QPainterPath capsule;
    // A radius of half the height makes both ends semicircles.
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, fill);

    const QFont font = pillStyle.font();
    const double textWidth = TextKit::width(font, texts.pill);
    const double iconWidth = texts.pillHasCheck ? pillIconSize + pillIconSpacing : 0;
    // Check mark and label are centred as one group: a label 60 wide makes it 16.5 + 60 = 76.5,
    // starting 38.25 left of the centre.
    const double left = rect.center().x() - (iconWidth + textWidth) / 2;
    if (texts.pillHasCheck)
        drawCheckmark(painter, QPointF(left + pillIconSize / 2, rect.center().y()), pillIconSize, text);
    // Centres ascent plus descent on the pill: with ascent 12 and descent 3 the baseline lies 4.5
    // below the centre, leaving 7.5 of text on either side.
    const double baseline = rect.center().y() + (TextKit::ascent(font) - QFontMetricsF(font).descent()) / 2;
    TextKit::drawLine(painter, font, text, texts.pill, QPointF(left + iconWidth, baseline), rect.width());
}

} // namespace

UpNextWidgetView::Texts UpNextWidgetView::texts(const UpNextModel& model)
{
    using Kind = UpNextModel::State::Kind;
    // Without a task the pill is quiet, has no check and names the place widgetURL leads to, the
    // app or the task list.
    switch (model.state.kind) {
    case Kind::notSynced:
        return {tr("Open Brindlewick to sync."), tr("Open app"), true, false};
    case Kind::free:
        return {tr("Nothing else today."), tr("Open tasks"), true, false};
    case Kind::task:
        break;
    }
    if (model.state.done)
        return {model.state.task.title, tr("Done"), true, true};
    return {model.state.task.title, tr("Mark done"), false, true};
}

UpNextWidgetView::Fitting UpNextWidgetView::fit(const QRectF& bounds, const UpNextModel& model)
{
    const QRectF box = content(bounds);
    // The period keeps its full width plus the gap, so shrinking falls on the time alone; without
    // a period the time has the whole box.
    const double periodWidth = model.period ? TextKit::width(periodStyle.font(), *model.period) + timeRowSpacing : 0;
    return {TextKit::fitted(timeStyle, model.time, box.width() - periodWidth, minimumTimeScale),
            TextKit::wrappedLines(titleStyle.font(), texts(model).title, box.width(), titleLines)};
}

QRectF UpNextWidgetView::pillRect(const QRectF& bounds)
{
    const QRectF box = content(bounds);
    return {box.left(), box.bottom() - pillHeight, box.width(), pillHeight};
}

void UpNextWidgetView::paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
                             platform::WidgetScheme scheme) const
{
    const BWWidgetEntry& widgetEntry = asEntry(entry);
    const WidgetPalette palette(scheme == platform::WidgetScheme::dark);
    const UpNextModel model = UpNextModel::make(widgetEntry.snapshot(), widgetEntry.instant(), WidgetClock::current());
    // The done flag counts only together with a task, so the messages are not dimmed or struck.
    const bool done = model.state.kind == UpNextModel::State::Kind::task && model.state.done;
    const QColor ink = done ? palette.tertiaryText() : palette.primaryText();
    const Texts shown = texts(model);
    const QRectF box = content(bounds);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(bounds, palette.background());

    const QFont eyebrow = eyebrowStyle.font();
    TextKit::drawLine(painter, eyebrow, palette.secondaryText(), tr("UP NEXT"),
                      QPointF(box.left(), box.top() + TextKit::ascent(eyebrow)), box.width());
    double y = box.top() + TextKit::lineHeight(eyebrow) + stackSpacing;

    // The time shrinks before the period loses its place; both share a baseline.
    const QFont periodFont = periodStyle.font();
    // Has to match the sum in fit, or the time is drawn against another width than the one its
    // font was chosen for.
    const double periodWidth = model.period ? TextKit::width(periodFont, *model.period) + timeRowSpacing : 0;
    const Fitting fitting = fit(bounds, model);
    const QFont& timeFont = fitting.timeFont;
    const double baseline = y + TextKit::ascent(timeFont);
    TextKit::drawLine(painter, timeFont, ink, model.time, QPointF(box.left(), baseline), box.width() - periodWidth);
    if (model.period) {
        // An elided time measures wider than it is drawn, hence the minimum. In a box 120 wide
        // with a period of 14, periodWidth is 17.5, the time stops at 102.5 and the period runs
        // from 106 to 120.
        const double timeWidth = std::min(TextKit::width(timeFont, model.time), box.width() - periodWidth);
        TextKit::drawLine(painter, periodFont, palette.secondaryText(), *model.period,
                          QPointF(box.left() + timeWidth + timeRowSpacing, baseline), periodWidth);
    }
    // A shrunk time takes less height, so the title moves up with it.
    y += TextKit::lineHeight(timeFont) + stackSpacing;

    QFont titleFont = titleStyle.font();
    // Set on the font so that each wrapped line is struck; it adds no width, so the lines from fit
    // still hold.
    titleFont.setStrikeOut(done);
    TextKit::drawLines(painter, titleFont, ink, fitting.titleLines, QPointF(box.left(), y));

    paintPill(painter, pillRect(bounds), shown, palette);
    painter.restore();
}

QUrl UpNextWidgetView::widgetURL(const platform::WidgetEntry& entry) const
{
    const UpNextModel::State state = UpNextModel::pickState(asEntry(entry).snapshot(), asEntry(entry).instant());
    return state.kind == UpNextModel::State::Kind::notSynced ? WidgetLink::app() : WidgetLink::tasks();
}

QList<platform::WidgetHitRegion> UpNextWidgetView::hitRegions(const QRectF& bounds,
                                                              const platform::WidgetEntry& entry) const
{
    const BWWidgetEntry& widgetEntry = asEntry(entry);
    if (!widgetEntry.canMutate())
        return {};
    const UpNextModel::State state = UpNextModel::pickState(widgetEntry.snapshot(), widgetEntry.instant());
    // The intent toggles, so a region on a done task would untick it; the other states have no
    // task to send.
    if (state.kind != UpNextModel::State::Kind::task || state.done)
        return {};
    return {{pillRect(bounds), platform::WidgetIntent{ToggleTaskIntent::name, state.task.id}}};
}

} // namespace widgets
