/*
 * Sends a press through the window's own click path, and lives as a child of that window.
 */
#include "widget-host/WidgetPart.h"

#include "widget-host/WidgetWindow.h"

namespace host {

WidgetPart::WidgetPart(platform::WidgetHitRegion region, WidgetWindow* window)
    : QObject(window)
    , m_region(std::move(region))
    , m_window(window)
{
}

void WidgetPart::press()
{
    m_window->click(m_region.rect.center());
}

} // namespace host
