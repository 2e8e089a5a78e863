#pragma once

#include <QString>
#include <optional>

// The activation token a later launch hands to the running instance (its
// XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID), used where the window system
// takes it, so that the window the request brings forward may take the
// focus. Main thread only.
namespace StartupActivation {

// The launch time an X11 startup id carries ("…_TIME<n>"), none when it
// names none.
std::optional<quint32> launchTime(const QString& startupId);

// Call before the window is brought forward. On X11: the launch's time
// becomes the application's user time (the window manager weighs a focus
// request by it), and the launch's startup notification is ended with
// "remove: ID=…". Elsewhere the token waits in XDG_ACTIVATION_TOKEN, where
// the Wayland platform takes it on the next activation request.
void take(const QString& token);

} // namespace StartupActivation
