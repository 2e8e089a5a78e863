#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

namespace platform {

// The desktop's settings that the views follow, read from the desktop
// portal's Settings interface:
//   - the colour scheme: "org.freedesktop.appearance" "color-scheme", where 1
//     asks for dark and 0 (no preference) and 2 for light;
//   - reduce motion: animations turned off in "org.gnome.desktop.interface"
//     "enable-animations" (only an explicit false reduces motion).
// Each is read once without blocking and then followed through the portal's
// SettingChanged; only signals sent by the owner of the portal's name count,
// and a change heard before the first answer is newer than that answer.
// Without a portal, or before it answers, the desktop is light and motion is
// on. Lives on the thread that made it (the main thread).
class DesktopSettings : public QObject {
    Q_OBJECT
public:
    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");
    static inline const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString animationsKey = QStringLiteral("enable-animations");
    static constexpr uint preferDark = 1;

    // Asks the portal on `bus` and listens for its changes; tests pass a
    // connection to a private bus.
    explicit DesktopSettings(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // The process's reader on the session bus, made on first use and never
    // destroyed.
    static DesktopSettings& shared();

    bool prefersDark() const { return m_prefersDark; }
    bool reducesMotion() const { return m_reducesMotion; }
    // A subscription to the portal's changes that the bus refuses is logged
    // and tried again, first after this long, then twice as long each time
    // up to the maximum.
    static constexpr int firstSubscribeRetryMs = 1000;
    static constexpr int maxSubscribeRetryMs = 60000;

Q_SIGNALS:
    // The desktop's colour scheme flipped between light and dark.
    void prefersDarkChanged(bool dark);
    // The desktop's reduce-motion choice flipped.
    void reduceMotionChanged(bool reduce);

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    enum class Setting { colorScheme, animations };

    void subscribe(int retryMs);
    void read(Setting setting, const QString& group, const QString& key);
    void take(Setting setting, const QVariant& value);

    QDBusConnection m_bus;
    bool m_prefersDark = false;
    bool m_reducesMotion = false;
    bool m_heardColorScheme = false;
    bool m_heardAnimations = false;
};

} // namespace platform
