#pragma once

#include <QMargins>

class QWindow;

namespace platform {

// A window that draws its own shadow in a translucent margin around what the
// user sees of it. On X11 (XWayland included) the window manager is told the
// margin on each side (_GTK_FRAME_EXTENTS: left, right, top, bottom, in the
// server's pixels), so that it places the visible part and keeps that part,
// not the shadow, inside the work area. Elsewhere nothing.
namespace ShadowExtents {

// `margins` in logical pixels, converted with the window's device pixel
// ratio; empty margins take the property away. Makes the native window when
// it does not exist yet. Call before the window is mapped: window managers
// read the margins then (and follow later changes).
void declare(QWindow* window, const QMargins& margins);

} // namespace ShadowExtents
} // namespace platform
