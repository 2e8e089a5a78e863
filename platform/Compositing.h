#pragma once

// Whether the desktop blends translucent window pixels with what lies
// behind them. On X11 that needs a compositing manager, which owns
// _NET_WM_CM_S<n> of the default screen while it runs; without one a
// translucent pixel reaches the screen black. Every other platform (Wayland,
// the offscreen platform of the tests) composites. A compositor may start or
// stop at any time: ask again before each show.
namespace platform::Compositing {

bool isActive();

} // namespace platform::Compositing
