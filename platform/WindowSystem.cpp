#include "platform/WindowSystem.h"

namespace platform::WindowSystem {

QByteArray preferredPlatform(const QProcessEnvironment& environment)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    const bool xDisplay = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    return wayland && xDisplay ? QByteArrayLiteral("xcb") : QByteArray();
}

void choose()
{
    const QByteArray platform = preferredPlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace platform::WindowSystem
