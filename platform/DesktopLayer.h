#pragma once

class QWindow;

namespace platform {

// Windows that belong to the desktop rather than to the user's work: the
// widgets. On X11 (XWayland included) such a window is kept below normal
// windows from its first map on (_NET_WM_STATE_BELOW), on every workspace
// (_NET_WM_DESKTOP 0xFFFFFFFF and _NET_WM_STATE_STICKY, and once mapped the
// _NET_WM_DESKTOP message to the root window, which KWin needs), and out of
// the taskbar, the pager and the window switchers (_NET_WM_STATE_SKIP_TASKBAR,
// _NET_WM_STATE_SKIP_PAGER). Elsewhere nothing.
namespace DesktopLayer {

// Makes the native window when it does not exist yet. Call before the
// window is first shown: window managers read these as it
// maps, and Qt keeps the states it finds when it adds its own.
void keepOnDesktop(QWindow* window);

} // namespace DesktopLayer
} // namespace platform
