#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

// Whether the desktop prefers a dark look, read from the desktop portal's
// appearance setting ("org.freedesktop.appearance" "color-scheme": 1 asks for
// dark, 0 and 2 for light) and followed through its SettingChanged signal.
// Only signals sent by the owner of the portal's name count. Without a portal
// (or before it has answered) the desktop counts as light. Lives on the main
// thread.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorSchemeKey = QStringLiteral("color-scheme");
    static constexpr uint preferDark = 1;

    // Asks the portal on `bus` once, without blocking, and listens for
    // changes; tests pass a connection to a private bus.
    explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool prefersDark() const { return m_prefersDark; }

Q_SIGNALS:
    // The desktop's preference flipped.
    void prefersDarkChanged(bool dark);

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void update(const QVariant& value);

    QDBusConnection m_bus;
    bool m_prefersDark = false;
    // A change signal that arrives before the first read's answer is newer
    // than that answer.
    bool m_heardChange = false;
};
