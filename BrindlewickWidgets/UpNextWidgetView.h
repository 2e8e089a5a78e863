#pragma once

#include "BrindlewickWidgets/ContentModels.h"
#include "platform/WidgetPlugin.h"

namespace widgets {

// The Up next widget: the next task's time, its title and a pill at the
// bottom that marks it done when the widget may change tasks.
class UpNextWidgetView final : public platform::WidgetView {
public:
    void paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
               platform::WidgetScheme scheme) const override;
    QUrl widgetURL(const platform::WidgetEntry& entry) const override;
    QList<platform::WidgetHitRegion> hitRegions(const QRectF& bounds,
                                                const platform::WidgetEntry& entry) const override;

    static constexpr double pillHeight = 31.5;
    static QRectF pillRect(const QRectF& bounds);

    // What the widget says for a model: the title and the pill.
    struct Texts {
        QString title;
        QString pill;
        bool quietPill = true; // the pill is drawn on the chip fill
        bool pillHasCheck = false;
    };
    static Texts texts(const UpNextModel& model);
};

} // namespace widgets
