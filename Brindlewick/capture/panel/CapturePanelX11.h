#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

class QWidget;

// What the capture panel asks of an X11 window manager. Off X11 (the
// offscreen platform of the tests) every function does nothing.
namespace CapturePanelX11 {

bool isX11();

// Takes `timestamp`, the X server's time of the key press that asked for
// the panel, as the application's latest user action: the next show and
// activation carry it in _NET_WM_USER_TIME and _NET_ACTIVE_WINDOW, so that
// a window manager that guards against focus stealing lets the panel take
// the focus from the application the user is in. 0 changes nothing.
void noteUserTime(quint32 timestamp);

// Before `window` is mapped (the window manager drops these hints at every
// unmap): on all workspaces, left out of the task bar and the pager.
void markAsFloatingHelper(QWidget* window);

// Whether `window` can be seen: mapped by the window manager, not iconic.
bool isViewable(QWidget* window);

// Whether a pointer button is held anywhere on the screen (a drag from
// another window may be under way); off X11, in this application only.
bool isPointerButtonHeld();

// The names of the atoms in the window's _NET_WM_STATE and its
// _NET_WM_DESKTOP (-1 when unset), as the window manager left them.
QList<QByteArray> windowStates(QWidget* window);
qint64 windowDesktop(QWidget* window);

} // namespace CapturePanelX11
