/*
 * Passes each bus call on by name, so the parent has to offer an invokable ReloadAllTimelines.
 */
#include "widget-host/WidgetHostAdaptor.h"

#include <QMetaObject>

namespace host {

WidgetHostAdaptor::WidgetHostAdaptor(QObject* parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

void WidgetHostAdaptor::ReloadAllTimelines()
{
    QMetaObject::invokeMethod(parent(), "ReloadAllTimelines");
}

} // namespace host
