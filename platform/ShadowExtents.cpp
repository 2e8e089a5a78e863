/*
 * Publishes a window's shadow margins as an X11 property, or deletes the property when all four
 * margins are zero. On other platforms it returns before touching the window.
 */
#include "platform/ShadowExtents.h"
#include "platform/X11Atom.h"

#include <QWindow>
#include <QtGui/private/qtx11extras_p.h>

#include <xcb/xcb.h>

#include <array>
#include <cmath>

namespace platform::ShadowExtents {

void declare(QWindow* window, const QMargins& margins)
{
    if (!window || !QX11Info::isPlatformX11() || !QX11Info::connection())
        return;
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_atom_t property = internX11Atom(connection, "_GTK_FRAME_EXTENTS");
    if (property == XCB_ATOM_NONE)
        return;
    // The property belongs to the server-side window, so that has to exist first.
    window->create();
    const auto id = xcb_window_t(window->winId());
    if (margins.isNull()) {
        xcb_delete_property(connection, id, property);
    } else {
        const qreal ratio = window->devicePixelRatio();
        // Each side is rounded by itself: 10 logical pixels at a ratio of 1.25 are 12.5, sent as
        // 13.
        const auto device = [ratio](int logical) { return uint32_t(std::lround(logical * ratio)); };
        const std::array<uint32_t, 4> values{device(margins.left()), device(margins.right()), device(margins.top()),
                                             device(margins.bottom())};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_CARDINAL, 32,
                            uint32_t(values.size()), values.data());
    }
    // xcb only queues requests; without the flush the property could reach the server late.
    xcb_flush(connection);
}

} // namespace platform::ShadowExtents
