/*
 * Narrows Qt's application-wide state changes to one signal: the constructor connects the slot to
 * the running QGuiApplication, and the slot emits becameActive for ApplicationActive and drops the
 * other states.
 */
#include "platform/ActivationObserver.h"

#include <QGuiApplication>

namespace platform {

ActivationObserver::ActivationObserver(QObject* parent)
    : QObject(parent)
{
    // qGuiApp would cast a plain QCoreApplication blindly.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &ActivationObserver::applicationStateChanged);
}

void ActivationObserver::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        Q_EMIT becameActive();
}

} // namespace platform
