#pragma once

#include "platform/WidgetPlugin.h"

#include <QObject>

namespace host {

class WidgetWindow;

// A named part of a placed widget, as one of its view's hit regions gives
// it: what assistive technology sees as a child of the widget's window. A
// part with an intent is a button; one without only names a part of the
// drawing.
class WidgetPart : public QObject {
    Q_OBJECT
public:
    WidgetPart(platform::WidgetHitRegion region, WidgetWindow* window);

    const platform::WidgetHitRegion& region() const { return m_region; }
    WidgetWindow* window() const { return m_window; }
    bool isButton() const { return !m_region.intent.name.isEmpty(); }

    // What a click on the part's centre does.
    void press();

private:
    platform::WidgetHitRegion m_region;
    WidgetWindow* m_window;
};

} // namespace host
