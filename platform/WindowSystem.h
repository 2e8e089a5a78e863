#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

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

// Whether the program draws through XWayland: the X11 plug-in ("xcb") in a
// Wayland session. Its windows then share the screen with Wayland ones, whose
// clicks and keys an X11 grab never sees: only the compositor's focus tells
// that the user went elsewhere.
bool throughXWayland(const QString& platformName, const QProcessEnvironment& environment);

// Puts the preferred plug-in into QT_QPA_PLATFORM. Call before the
// application object exists: Qt reads the variable as it starts.
void choose();

} // namespace WindowSystem
} // namespace platform
