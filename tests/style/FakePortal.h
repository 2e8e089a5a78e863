#pragma once

#include "Brindlewick/style/theme/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

// The desktop portal's Settings interface as a test drives it: answers Read
// for the colour scheme the way portal version 1 does (a variant inside a
// variant) and sends SettingChanged when the test flips the scheme.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    static constexpr uint noPreference = 0;
    static constexpr uint preferDark = 1;
    static constexpr uint preferLight = 2;

    ~FakePortal() override
    {
        if (!m_bus.isConnected())
            return;
        m_bus.unregisterObject(DesktopColorScheme::portalPath);
        m_bus.unregisterService(DesktopColorScheme::portalService);
    }

    // Serves on `bus` under the portal's name and path.
    bool serve(QDBusConnection bus, uint scheme)
    {
        m_bus = bus;
        m_scheme = scheme;
        return m_bus.registerObject(DesktopColorScheme::portalPath, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(DesktopColorScheme::portalService);
    }

    // Changes the scheme and announces it, as the portal does.
    bool setScheme(uint scheme)
    {
        m_scheme = scheme;
        return m_bus.send(settingChanged(DesktopColorScheme::appearanceNamespace, DesktopColorScheme::colorSchemeKey,
                                         QVariant::fromValue(scheme)));
    }

    // Sends any message from the portal's own connection.
    bool send(const QDBusMessage& message) { return m_bus.send(message); }

    static QDBusMessage settingChanged(const QString& group, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            DesktopColorScheme::portalPath, DesktopColorScheme::settingsInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        return signal;
    }

    int reads = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        ++reads;
        if (group != DesktopColorScheme::appearanceNamespace || key != DesktopColorScheme::colorSchemeKey)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(m_scheme))));
    }

private:
    QDBusConnection m_bus{QString()};
    uint m_scheme = noPreference;
};
