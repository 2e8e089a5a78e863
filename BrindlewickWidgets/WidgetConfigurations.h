#pragma once

#include "platform/WidgetPlugin.h"

#include <QList>
#include <QString>

namespace widgets {

// The widget kinds, as the host and the application's peers name them.
namespace WidgetKinds {
inline const QString today = QStringLiteral("com.brindlewick.widget.today");
inline const QString upNext = QStringLiteral("com.brindlewick.widget.upnext");
inline const QString capture = QStringLiteral("com.brindlewick.widget.capture");
inline const QString brief = QStringLiteral("com.brindlewick.widget.brief");
inline const QString inbox = QStringLiteral("com.brindlewick.widget.inbox");
} // namespace WidgetKinds

// The five widgets in gallery order, each in its one family.
QList<platform::WidgetKind> widgetConfigurations();

} // namespace widgets
