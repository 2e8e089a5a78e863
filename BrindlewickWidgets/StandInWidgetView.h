#pragma once

#include "platform/WidgetPlugin.h"

#include <QString>

namespace widgets {

class BWWidgetEntry;

// A plain drawing of one kind's content until the designed views exist: the
// background the kind draws on, its content-model texts in the widget faces,
// and the buttons the designed view will have, as hit regions.
class StandInWidgetView final : public platform::WidgetView {
public:
    explicit StandInWidgetView(QString kind);

    void paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
               platform::WidgetScheme scheme) const override;
    QUrl widgetURL(const platform::WidgetEntry& entry) const override;
    QList<platform::WidgetHitRegion> hitRegions(const QRectF& bounds, const platform::WidgetEntry& entry) const override;

private:
    struct Line {
        QString text;
        bool heading = false;
    };
    QList<Line> lines(const BWWidgetEntry& entry) const;
    bool drawsOnInk() const;
    QString m_kind;
};

} // namespace widgets
