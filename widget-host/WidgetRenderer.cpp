#include "widget-host/WidgetRenderer.h"

#include <QPainter>

namespace host {

QSize familySize(platform::WidgetFamily family)
{
    return family == platform::WidgetFamily::large ? QSize(364, 382) : QSize(170, 170);
}

QImage renderWidget(const platform::WidgetView& view, const platform::WidgetEntry& entry, platform::WidgetFamily family,
                    platform::WidgetScheme scheme, qreal devicePixelRatio)
{
    const QSize size = familySize(family);
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), entry, scheme);
    painter.end();
    return image;
}

} // namespace host
