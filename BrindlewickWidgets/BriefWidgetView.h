#pragma once

#include "BrindlewickWidgets/Brief.h"
#include "platform/WidgetPlugin.h"

#include <optional>

namespace widgets {

// The Morning brief widget: a dark card with the brand mark and eyebrow, the
// greeting and headline, a small timeline of up to three items and the
// overnight footer under its rule.
class BriefWidgetView final : public platform::WidgetView {
public:
    void paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
               platform::WidgetScheme scheme) const override;
    QUrl widgetURL(const platform::WidgetEntry& entry) const override;
    QList<platform::WidgetHitRegion> hitRegions(const QRectF& bounds,
                                                const platform::WidgetEntry& entry) const override;

    // Where the marks of a brief fall in `bounds`.
    struct Layout {
        QRectF mark;
        double greetingTop = 0;
        double headlineTop = 0;
        QList<QRectF> rows;
        QList<QRectF> dots;
        double emptyLineTop = 0;
        std::optional<QRectF> footerRule;
    };
    static Layout layout(const QRectF& bounds, const Brief& brief);
};

} // namespace widgets
