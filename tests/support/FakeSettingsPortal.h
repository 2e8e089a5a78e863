#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QVariant>

// The desktop portal's Settings interface as a test drives it, serving under
// the portal's name and path on a private bus: Read answers the way portal
// version 1 does (a variant inside a variant), or NotFound for a setting it
// does not hold; set() changes a setting and announces it with
// SettingChanged. The names are written out here, apart from the code under
// test.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString appearance = QStringLiteral("org.freedesktop.appearance");
    static inline const QString colorScheme = QStringLiteral("color-scheme");
    static inline const QString desktopInterface = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString animations = QStringLiteral("enable-animations");
    // The values of "color-scheme".
    static constexpr uint noPreference = 0;
    static constexpr uint preferDark = 1;
    static constexpr uint preferLight = 2;

    ~FakeSettingsPortal() override;

    // Serves on `bus`, holding "color-scheme" at `scheme` and nothing else.
    bool serve(QDBusConnection bus, uint scheme = noPreference);
    // Holds `value` under `group` and `key` from now on, without announcing
    // it; an invalid value removes the setting.
    void hold(const QString& group, const QString& key, const QVariant& value);
    // Holds `value` and announces the change, as the portal does.
    bool set(const QString& group, const QString& key, const QVariant& value);
    bool setScheme(uint scheme) { return set(appearance, colorScheme, QVariant::fromValue(scheme)); }
    // Sends any message from the portal's own connection.
    bool send(const QDBusMessage& message) { return m_bus.send(message); }

    static QDBusMessage settingChanged(const QString& group, const QString& key, const QVariant& value);

    // How often the colour scheme was read.
    int schemeReads() const { return m_schemeReads; }

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key);

private:
    QDBusConnection m_bus{QString()};
    QHash<QString, QVariant> m_settings;
    int m_schemeReads = 0;
};
