#include "platform/DesktopLayer.h"
#include "platform/X11Atom.h"

#include <QWindow>
#include <QtGui/private/qtx11extras_p.h>

#include <xcb/xcb.h>

#include <array>

namespace platform::DesktopLayer {

void keepOnDesktop(QWindow* window)
{
    if (!window || !QX11Info::isPlatformX11() || !QX11Info::connection())
        return;
    xcb_connection_t* connection = QX11Info::connection();
    window->create();
    const auto id = xcb_window_t(window->winId());
    const std::array<const char*, 4> names{"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                           "_NET_WM_STATE_SKIP_PAGER"};
    std::array<xcb_atom_t, 4> states{};
    for (size_t i = 0; i < names.size(); ++i)
        states[i] = internX11Atom(connection, names[i]);
    const xcb_atom_t state = internX11Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t desktop = internX11Atom(connection, "_NET_WM_DESKTOP");
    if (state != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                            states.data());
    const uint32_t allDesktops = 0xFFFFFFFF;
    if (desktop != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
}

} // namespace platform::DesktopLayer
