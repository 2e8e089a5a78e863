#pragma once

#include <xcb/xcb.h>

// Whether pixels of `visual` at `depth` are 32 bits of 8-bit red, green and
// blue in the host's byte order: the layout of QImage::Format_RGB32, sent as
// is, and what a background pixel of that colour is.
bool isRgb32(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth);
