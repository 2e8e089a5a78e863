/*
 * Answers settings reads over D-Bus from an in-memory table and announces changes to it. serve()
 * registers the object before the service name, so a client that sees the name can already call
 * it. set() updates the table before it sends the signal, so a client that reads in response gets
 * the new value.
 */
#include "support/FakeSettingsPortal.h"

namespace {

QString settingName(const QString& group, const QString& key)
{
    // The separator keeps different pairs apart: without it, "a" with "bc" and "ab" with "c" would
    // share an entry.
    return group + QLatin1Char('\n') + key;
}

} // namespace

FakeSettingsPortal::~FakeSettingsPortal()
{
    // A portal that never served has no connection and nothing to release.
    if (!m_bus.isConnected())
        return;
    m_bus.unregisterObject(path);
    m_bus.unregisterService(service);
}

bool FakeSettingsPortal::serve(QDBusConnection bus, uint scheme)
{
    m_bus = bus;
    hold(appearance, colorScheme, QVariant::fromValue(scheme));
    return m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(service);
}

void FakeSettingsPortal::hold(const QString& group, const QString& key, const QVariant& value)
{
    if (value.isValid())
        m_settings.insert(settingName(group, key), value);
    else
        m_settings.remove(settingName(group, key));
}

bool FakeSettingsPortal::set(const QString& group, const QString& key, const QVariant& value)
{
    hold(group, key, value);
    return m_bus.send(settingChanged(group, key, value));
}

QDBusMessage FakeSettingsPortal::settingChanged(const QString& group, const QString& key, const QVariant& value)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    return signal;
}

QDBusVariant FakeSettingsPortal::Read(const QString& group, const QString& key)
{
    // Counted before the lookup, so a read answered with NotFound counts too.
    if (group == appearance && key == colorScheme)
        ++m_schemeReads;
    const auto held = m_settings.constFind(settingName(group, key));
    if (held == m_settings.constEnd()) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return {};
    }
    return QDBusVariant(QVariant::fromValue(QDBusVariant(*held)));
}
