#pragma once

#include "platform/WidgetPlugin.h"

namespace widgets {

// The Inbox widget: eyebrow, the wide brand drawing, and the count of new
// items with what needs the user at the bottom. A click opens the inbox.
class InboxWidgetView final : public platform::WidgetView {
public:
    void paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
               platform::WidgetScheme scheme) const override;
    QUrl widgetURL(const platform::WidgetEntry& entry) const override;
    QList<platform::WidgetHitRegion> hitRegions(const QRectF& bounds,
                                                const platform::WidgetEntry& entry) const override;

    static constexpr double markHeight = 48.5;
    static QRectF markRect(const QRectF& bounds);
};

} // namespace widgets
