/*
 * Opens its own connection to the X server and creates one window whose background the server
 * paints, so mapping it needs no drawing code. The constructor only creates it; place() maps it
 * once to learn its position, and callers then map and unmap it as they need. A failed connection
 * is kept as an error text that place() checks, so callers must see a non-empty place before they
 * call map() or unmap().
 */
#include "screen/BareX11Window.h"

#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

BareX11Window::BareX11Window(QRect geometry, QColor colour, bool managed)
    : m_connection(xcb_connect(nullptr, nullptr))
    , m_size(geometry.size())
{
    // xcb_connect returns a connection object even on failure, so the destructor still disconnects
    // it, while the window id stays 0 and is not destroyed.
    if (xcb_connection_has_error(m_connection)) {
        m_error = QStringLiteral("no X server");
        return;
    }
    xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    // The pixel is the colour itself on a 24-bit true-colour screen, as XWayland's is.
    const uint32_t values[] = {colour.rgb() & 0xFFFFFFu, managed ? 0u : 1u};
    // The values must follow the order of the mask's bits: background pixel first, then
    // override-redirect, which is 0 for a managed window.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(geometry.x()),
                      int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_flush(m_connection);
}

BareX11Window::~BareX11Window()
{
    if (m_window != 0)
        xcb_destroy_window(m_connection, m_window);
    xcb_disconnect(m_connection);
}

QRect BareX11Window::place()
{
    if (!m_error.isEmpty())
        return {};
    map();
    QThread::msleep(1500);
    xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    // Translating the window's own 0,0 to the root gives its screen position even when a window
    // manager has put it inside a frame. The reply is allocated with malloc, hence free.
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> placed(
        xcb_translate_coordinates_reply(m_connection,
                                        xcb_translate_coordinates(m_connection, m_window, screen->root, 0, 0), nullptr),
        free);
    unmap();
    if (!placed) {
        m_error = QStringLiteral("the window manager did not say where it put the window");
        return {};
    }
    return QRect(QPoint(placed->dst_x, placed->dst_y), m_size);
}

void BareX11Window::map()
{
    xcb_map_window(m_connection, m_window);
    // Requests wait in a buffer on the client's side; without the flush the map could go out much
    // later than the caller's clock says.
    xcb_flush(m_connection);
}

void BareX11Window::unmap()
{
    xcb_unmap_window(m_connection, m_window);
    xcb_flush(m_connection);
}
