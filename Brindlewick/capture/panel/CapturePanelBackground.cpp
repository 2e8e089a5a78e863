/*
 * Copies a QImage into a pixmap on the X server and makes it the background of the panel's native
 * window. hold() checks the window's pixel layout, uploads the picture and sets it; release() and
 * restore() then only switch the window between no background and the kept pixmap, with no new
 * upload. The window id and depth are remembered by hold(), so a native window made anew gets no
 * background until hold() runs again.
 */
#include "Brindlewick/capture/panel/CapturePanelBackground.h"

#include "Brindlewick/capture/panel/CapturePanelX11.h"

#include <QImage>
#include <QWidget>
#include <QtGui/private/qtx11extras_p.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb replies are allocated with malloc and belong to the caller, so they need free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// The window's depth when the server lays its pixels out as a 32-bit
// premultiplied QImage is laid out in memory (32 bits a pixel, the
// host's byte order, red-green-blue masks of 8 bits each); 0 otherwise.
uint8_t depthMatchingImages(xcb_connection_t* connection, xcb_window_t window)
{
    const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    const std::unique_ptr<xcb_get_geometry_reply_t, FreeDeleter> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!attributes || !geometry)
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const bool hostIsLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostIsLittleEndian)
        return 0;
    bool thirtyTwoBits = false;
    // Depth is not storage size: a depth of 24 can be stored in 32 bits a pixel or packed into 24,
    // and only the former matches a QImage row.
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == geometry->depth)
            thirtyTwoBits = format.data->bits_per_pixel == 32;
    if (!thirtyTwoBits)
        return 0;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth))
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual))
                if (visual.data->visual_id == attributes->visual)
                    return visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00
                            && visual.data->blue_mask == 0xff
                        ? geometry->depth
                        : 0;
    return 0;
}

} // namespace

CapturePanelBackground::CapturePanelBackground(QWidget* window)
    : m_window(window)
{
}

CapturePanelBackground::~CapturePanelBackground()
{
    freePixmap();
}

bool CapturePanelBackground::hold(const QImage& image)
{
    if (!CapturePanelX11::isX11() || image.isNull())
        return false;
    xcb_connection_t* connection = QX11Info::connection();
    const auto window = xcb_window_t(m_window->winId());
    // A new native window may have another depth or visual, so the layout is asked for once per
    // window id, which spares later calls two round trips.
    if (window != m_windowId) {
        freePixmap();
        m_windowId = window;
        m_depth = depthMatchingImages(connection, window);
    }
    if (m_depth == 0)
        return false;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The server keeps a pixmap alive while a window uses it as background, so the old picture
    // stays valid until the new one is set.
    freePixmap();
    m_pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, m_depth, m_pixmap, window, uint16_t(pixels.width()), uint16_t(pixels.height()));
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, m_pixmap, 0, nullptr);
    // In bands of rows that each fit in one request.
    const uint32_t maximumBytes = xcb_get_maximum_request_length(connection) * 4 - 64;
    // The maximum length counts 4-byte units. With 65535 units, 262076 bytes remain after the 64
    // set aside for the request's header; a 640-pixel row takes 2560 bytes, giving 102 rows a
    // band. At least 1 keeps the loop advancing.
    const int rowsPerRequest = std::max<int>(1, int(maximumBytes / uint32_t(pixels.bytesPerLine())));
    for (int top = 0; top < pixels.height(); top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, pixels.height() - top);
        // Rows of 4-byte pixels carry no padding, so a band is one contiguous block.
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, gc, uint16_t(pixels.width()), uint16_t(rows), 0,
                      int16_t(top), 0, m_depth, uint32_t(rows * pixels.bytesPerLine()), pixels.constScanLine(top));
    }
    xcb_free_gc(connection, gc);
    setBackground(m_pixmap);
    return true;
}

void CapturePanelBackground::release()
{
    if (m_pixmap)
        setBackground(XCB_BACK_PIXMAP_NONE);
}

void CapturePanelBackground::restore()
{
    if (m_pixmap)
        setBackground(m_pixmap);
}

void CapturePanelBackground::setBackground(quint32 pixmap)
{
    if (!CapturePanelX11::isX11() || m_windowId != xcb_window_t(m_window->winId()))
        return;
    xcb_connection_t* connection = QX11Info::connection();
    const uint32_t value = pixmap;
    xcb_change_window_attributes(connection, m_windowId, XCB_CW_BACK_PIXMAP, &value);
    // xcb only queues requests; the flush sends this one and any upload queued before it.
    xcb_flush(connection);
}

void CapturePanelBackground::freePixmap()
{
    if (!m_pixmap)
        return;
    if (CapturePanelX11::isX11())
        xcb_free_pixmap(QX11Info::connection(), m_pixmap);
    m_pixmap = 0;
}
