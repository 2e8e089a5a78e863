#pragma once

#include "platform/WidgetPlugin.h"

#include <QImage>
#include <QRectF>
#include <QSize>

namespace host {

// The logical size of a widget of `family`.
QSize familySize(platform::WidgetFamily family);

// What a view paints for a widget of `size` on a device of
// `devicePixelRatio`: the widget's area grown to whole device pixels, so the
// last row and column are painted too when the size does not scale to whole
// pixels (170 at 125 % is 212.5, shown as 213).
QRectF paintedBounds(QSize size, qreal devicePixelRatio);

// `entry` drawn by `view` at the family's size.
QImage renderWidget(const platform::WidgetView& view, const platform::WidgetEntry& entry, platform::WidgetFamily family,
                    platform::WidgetScheme scheme, qreal devicePixelRatio = 1);

} // namespace host
