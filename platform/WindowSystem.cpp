/*
 * Decides from environment variables whether Qt is asked for its X11 plug-in inside a Wayland
 * session. The decision works on the environment passed in; choose() alone reads and changes that
 * of the process.
 */
#include "platform/WindowSystem.h"

namespace platform::WindowSystem {

namespace {

bool waylandSession(const QProcessEnvironment& environment)
{
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
}

} // namespace

QByteArray preferredPlatform(const QProcessEnvironment& environment)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    const bool xDisplay = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    // WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 gives "xcb"; without DISPLAY the result is empty,
    // as the X11 plug-in would have no server to connect to.
    return waylandSession(environment) && xDisplay ? QByteArrayLiteral("xcb") : QByteArray();
}

bool throughXWayland(const QString& platformName, const QProcessEnvironment& environment)
{
    return platformName == QLatin1String("xcb") && waylandSession(environment);
}

void choose()
{
    const QByteArray platform = preferredPlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace platform::WindowSystem
