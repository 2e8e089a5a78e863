/*
 * Walks the setup data the X server sent when the connection opened, so no request is made: byte
 * order first, then the depth's storage format, then the visual's class and masks.
 */
#include "Brindlewick/shell/overlay/X11Pixels.h"

#include <bit>

bool isRgb32(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth)
{
    const bool hostIsLittle = std::endian::native == std::endian::little;
    // Colour masks describe a pixel's value, not its bytes in memory, so matching masks alone
    // would still let a server of the other byte order show swapped channels.
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostIsLittle)
        return false;
    bool formatFits = false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        // Depth counts significant bits only: depth 24 may be stored in 24 or 32 bits per pixel.
        if (format.data->depth == depth)
            formatFits = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    }
    if (!formatFits)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000
                        && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}
