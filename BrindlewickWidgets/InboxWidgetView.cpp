/*
 * Paints the inbox card from both ends: the eyebrow and the drawing down from the top, the text
 * lines up from the bottom. inboxLines supplies the words and markRect the place of the drawing.
 * The view reports no hit regions, so the link from widgetURL is the one action it offers.
 */
#include "BrindlewickWidgets/InboxWidgetView.h"

#include "BrindlewickWidgets/BWWidgetEntry.h"
#include "BrindlewickWidgets/BrandMarks.h"
#include "BrindlewickWidgets/ContentModels.h"
#include "BrindlewickWidgets/TextKit.h"
#include "BrindlewickWidgets/WidgetActions.h"

#include <QFontMetricsF>
#include <QPainter>

namespace widgets {

namespace {

const TextStyle eyebrowStyle{WidgetFace::geistMonoRegular, 10, 1};
const TextStyle mainStyle{WidgetFace::newsreaderMedium, 20.5};
const TextStyle detailStyle{WidgetFace::newsreaderMediumItalic, 20.5};
constexpr double markAbove = 7.5;
constexpr double minimumScale = 0.8;

QRectF content(const QRectF& bounds)
{
    const double p = WidgetPalette::smallPadding;
    return bounds.adjusted(p, p, -p, -p);
}

} // namespace

QRectF InboxWidgetView::markRect(const QRectF& bounds)
{
    const QRectF box = content(bounds);
    // Measured with the same eyebrow font that paint uses, so the drawing starts 7.5 below that
    // line. A change of eyebrowStyle moves both.
    const double top = box.top() + TextKit::lineHeight(eyebrowStyle.font()) + markAbove;
    return {box.left(), top, box.width(), markHeight};
}

void InboxWidgetView::paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
                            platform::WidgetScheme scheme) const
{
    const WidgetPalette palette(scheme == platform::WidgetScheme::dark);
    // The cast is not checked at run time, so the host must pass a BWWidgetEntry here.
    const InboxLines lines = inboxLines(static_cast<const BWWidgetEntry&>(entry).snapshot(), WidgetClock::current());
    const QRectF box = content(bounds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(bounds, palette.background());

    const QFont eyebrow = eyebrowStyle.font();
    TextKit::drawLine(painter, eyebrow, palette.secondaryText(), lines.eyebrow,
                      QPointF(box.left(), box.top() + TextKit::ascent(eyebrow)), box.width());
    FenwoldView{palette.primaryText(), palette.accent()}.paint(painter, markRect(bounds));

    // The main line and the detail line sit at the bottom, bottom up.
    double bottom = box.bottom();
    if (lines.detail) {
        const QFont detail = TextKit::fitted(detailStyle, *lines.detail, box.width(), minimumScale);
        // Measured on the fitted font rather than the style's own, so the baseline and the height
        // used below match what is drawn.
        const QFontMetricsF metrics(detail);
        TextKit::drawLine(painter, detail, palette.accent(), *lines.detail,
                          QPointF(box.left(), bottom - metrics.descent()), box.width());
        // The main line moves up by the detail's height: from a bottom of 150, a detail 26 high
        // leaves it at 124. Without a detail the main line takes the bottom place itself.
        bottom -= metrics.height();
    }
    const QFont main = TextKit::fitted(mainStyle, lines.main, box.width(), minimumScale);
    TextKit::drawLine(painter, main, palette.primaryText(), lines.main,
                      QPointF(box.left(), bottom - QFontMetricsF(main).descent()), box.width());
    painter.restore();
}

QUrl InboxWidgetView::widgetURL(const platform::WidgetEntry&) const
{
    return WidgetLink::inbox();
}

QList<platform::WidgetHitRegion> InboxWidgetView::hitRegions(const QRectF&, const platform::WidgetEntry&) const
{
    return {};
}

} // namespace widgets
