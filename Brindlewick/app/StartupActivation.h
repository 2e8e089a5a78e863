#pragma once

#include <QString>
#include <optional>

class QWidget;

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

// Like `take`, for a request the desktop passes on from the user's action
// in its own interface (a click on one of our notifications), with the token
// it sent, if any. Without a token (notification servers that send none), on
// X11 the X server's time now stands for the time of that action: the
// window manager weighs a focus request by it, and refuses one that carries
// a time from before the user's last click (the time of the last event this
// application happened to receive) — the window would stay behind.
void takeForUserAction(const QString& token);

// How long a window brought forward may take to become the active one
// before the desktop is asked for the user's attention instead.
constexpr int AttentionDelayMs = 1500;

// Raises `window` and asks for the focus, with the token last taken (once):
// on X11 the token also becomes the window's _NET_STARTUP_ID, with which a
// window manager that keeps startup sequences (mutter) activates a mapped
// window. A window that is still not active AttentionDelayMs later (no
// token, or the desktop refused it the focus) asks for the user's attention
// in the desktop's own way (urgency, _NET_WM_STATE_DEMANDS_ATTENTION), so a
// request to bring it forward is never silently lost.
void bringForward(QWidget* window);

} // namespace StartupActivation
