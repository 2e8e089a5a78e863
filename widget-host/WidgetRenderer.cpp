/*
 * Draws a widget's entry into an image of its family's size, scaled to the device's pixels.
 */
#include "widget-host/WidgetRenderer.h"

#include <QPainter>

#include <algorithm>

namespace host {

QSize familySize(platform::WidgetFamily family)
{
    return family == platform::WidgetFamily::large ? QSize(364, 382) : QSize(170, 170);
}

QRectF paintedBounds(QSize size, qreal devicePixelRatio)
{
    // 170 at 1.25 gives 213 device pixels, or 170.4 logical ones; where rounding goes down, as
    // with 364 at 1.1 (400 pixels, 363.6), the maximum keeps 364.
    const QSize device = size * devicePixelRatio; // rounded as the window's own device size is
    return {0, 0, std::max<qreal>(size.width(), device.width() / devicePixelRatio),
            std::max<qreal>(size.height(), device.height() / devicePixelRatio)};
}

QImage renderWidget(const platform::WidgetView& view, const platform::WidgetEntry& entry, platform::WidgetFamily family,
                    platform::WidgetScheme scheme, qreal devicePixelRatio)
{
    const QSize size = familySize(family);
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that the view paints in logical units.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new image holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter, paintedBounds(size, devicePixelRatio), entry, scheme);
    painter.end();
    return image;
}

} // namespace host
