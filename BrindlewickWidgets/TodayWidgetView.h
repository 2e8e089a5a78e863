#pragma once

#include "BrindlewickWidgets/ContentModels.h"
#include "platform/WidgetPlugin.h"

namespace widgets {

class BWWidgetEntry;

// The Today widget: title, done count and progress line over at most five
// task rows, each opened by a hairline and led by a check circle that ticks
// the task when the widget may change tasks.
class TodayWidgetView final : public platform::WidgetView {
public:
    void paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
               platform::WidgetScheme scheme) const override;
    QUrl widgetURL(const platform::WidgetEntry& entry) const override;
    QList<platform::WidgetHitRegion> hitRegions(const QRectF& bounds,
                                                const platform::WidgetEntry& entry) const override;

    static constexpr double rowHeight = 44.5;
    static constexpr double circleSize = 20.5;

    // Where the rows start and the circle of row `index`.
    static double rowsTop(const QRectF& bounds);
    static QRectF circleRect(const QRectF& bounds, int index);
};

} // namespace widgets
