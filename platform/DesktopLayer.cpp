#include "platform/DesktopLayer.h"
#include "platform/X11Atom.h"

#include <QEvent>
#include <QWindow>
#include <QtGui/private/qtx11extras_p.h>

#include <xcb/xcb.h>

#include <array>

namespace platform::DesktopLayer {

namespace {

constexpr uint32_t allDesktops = 0xFFFFFFFF;

// Asks the window manager to show the mapped window `id` on every desktop,
// as a client asks for a window that is no longer withdrawn: by a message to
// the root window, from an application (source indication 1).
void askForAllDesktops(xcb_window_t id)
{
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_atom_t desktop = internX11Atom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = desktop;
    message.data.data32[0] = allDesktops;
    message.data.data32[1] = 1;
    xcb_send_event(connection, 0, QX11Info::appRootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// Asks for every desktop again once the window is first mapped (its first
// exposure). KWin reads _NET_WM_DESKTOP at the map only from a window that
// is transient for none; Qt makes a tool window transient for the
// application's leader, and KWin then puts it on the current desktop alone.
class AllDesktopsOnceMapped : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            askForAllDesktops(xcb_window_t(window->winId()));
            window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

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
    if (desktop != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
    window->installEventFilter(new AllDesktopsOnceMapped(window));
}

} // namespace platform::DesktopLayer
