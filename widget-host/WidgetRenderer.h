#pragma once

#include "platform/WidgetPlugin.h"

#include <QImage>
#include <QSize>

namespace host {

// The logical size of a widget of `family`.
QSize familySize(platform::WidgetFamily family);

// `entry` drawn by `view` at the family's size.
QImage renderWidget(const platform::WidgetView& view, const platform::WidgetEntry& entry, platform::WidgetFamily family,
                    platform::WidgetScheme scheme, qreal devicePixelRatio = 1);

} // namespace host
