#pragma once

#include "BrindlewickWidgets/WidgetActions.h"
#include "platform/WidgetPlugin.h"

namespace widgets {

// The Quick capture widget: the voice mark, two lines of text and three mode
// buttons on the ink card. It shows the same whatever the entry holds.
class CaptureWidgetView final : public platform::WidgetView {
public:
    void paint(QPainter& painter, const QRectF& bounds, const platform::WidgetEntry& entry,
               platform::WidgetScheme scheme) const override;
    QUrl widgetURL(const platform::WidgetEntry& entry) const override;
    QList<platform::WidgetHitRegion> hitRegions(const QRectF& bounds,
                                                const platform::WidgetEntry& entry) const override;

    static constexpr double voiceMarkSize = 41;
    static constexpr double modeButtonSize = 28;
    static constexpr double modeButtonSpacing = 5.5;

    // The modes of the buttons, in display order.
    static QList<WidgetLink::CaptureMode> buttonModes();
    static QRectF voiceMarkRect(const QRectF& bounds);
    static QRectF modeButtonRect(const QRectF& bounds, int index);
};

} // namespace widgets
