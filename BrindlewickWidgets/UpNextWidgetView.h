#pragma once

#include "BrindlewickWidgets/ContentModels.h"
#include "platform/WidgetPlugin.h"

#include <QFont>
#include <QStringList>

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

    // How the texts fit the widget: the time's font, shrunk down to 0.6 of
    // its size before the time is cut, and the title's lines, at most two,
    // the second ending in "…" when the title needs more.
    struct Fitting {
        QFont timeFont;
        QStringList titleLines;
    };
    static Fitting fit(const QRectF& bounds, const UpNextModel& model);
};

} // namespace widgets
