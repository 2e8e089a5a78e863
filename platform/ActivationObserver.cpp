#include "platform/ActivationObserver.h"

#include <QGuiApplication>

namespace platform {

ActivationObserver::ActivationObserver(QObject* parent)
    : QObject(parent)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ActivationObserver::applicationStateChanged);
}

void ActivationObserver::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        Q_EMIT becameActive();
}

} // namespace platform
