#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

// Whether the desktop asks for less motion: its "enable-animations" setting
// ("org.gnome.desktop.interface"), read from the desktop portal's Settings
// interface and followed through SettingChanged. Without a portal, or before
// it has answered, animations stay on. Main thread only.
class DesktopMotionPreference : public QObject {
    Q_OBJECT
public:
    static inline const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString animationsKey = QStringLiteral("enable-animations");

    // The application's reader, on the session bus; never destroyed.
    static DesktopMotionPreference& shared();

    // Asks the portal on `bus` once, without blocking, and listens for
    // changes; tests pass a connection to a private bus.
    explicit DesktopMotionPreference(QDBusConnection bus, QObject* parent = nullptr);

    bool reducesMotion() const { return m_reducesMotion; }

Q_SIGNALS:
    void reducesMotionChanged(bool reduces);

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void update(const QVariant& value);

    QDBusConnection m_bus;
    bool m_reducesMotion = false;
    // A change that arrives before the first read's answer is newer than it.
    bool m_heardChange = false;
};
