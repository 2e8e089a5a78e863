#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

namespace platform {

// Which window system the programs draw through. Windows placed at the
// pointer or at the status item (the capture panel, the glance, the widgets)
// need global coordinates, their own stacking and the pointer's position,
// which a Wayland client is never given; through XWayland they have them.
namespace WindowSystem {

// The Qt platform plug-in to ask for: "xcb" when the session is a Wayland
// one (WAYLAND_DISPLAY, or XDG_SESSION_TYPE "wayland") that also offers an X
// display (DISPLAY); empty, leaving Qt's own choice, everywhere else and
// whenever QT_QPA_PLATFORM holds the user's own choice.
QByteArray preferredPlatform(const QProcessEnvironment& environment);

// Puts the preferred plug-in into QT_QPA_PLATFORM. Call before the
// application object exists: Qt reads the variable as it starts.
void choose();

} // namespace WindowSystem
} // namespace platform
