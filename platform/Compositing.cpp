/*
 * Answers whether translucency works, asking for a compositing manager only on X11 with a live
 * connection.
 */
#include "platform/Compositing.h"

#include <QtGui/private/qtx11extras_p.h>

namespace platform::Compositing {

bool isActive()
{
    if (!QX11Info::isPlatformX11() || !QX11Info::connection())
        return true;
    return QX11Info::isCompositingManagerRunning(QX11Info::appScreen());
}

} // namespace platform::Compositing
