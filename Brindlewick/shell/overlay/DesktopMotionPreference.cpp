/*
 * Keeps one flag for reduced motion in step with the desktop portal. The constructor subscribes to
 * changes and sends one asynchronous read; both answers go through update(), which unwraps the
 * value and signals only when the flag really changes.
 */
#include "Brindlewick/shell/overlay/DesktopMotionPreference.h"
#include "Brindlewick/shell/style/theme/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

DesktopMotionPreference& DesktopMotionPreference::shared()
{
    static auto* preference = new DesktopMotionPreference(QDBusConnection::sessionBus());
    return *preference;
}

DesktopMotionPreference::DesktopMotionPreference(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made in between is not missed.
    m_bus.connect(DesktopColorScheme::portalService, DesktopColorScheme::portalPath,
                  DesktopColorScheme::settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));

    QDBusMessage read = QDBusMessage::createMethodCall(DesktopColorScheme::portalService,
                                                       DesktopColorScheme::portalPath,
                                                       DesktopColorScheme::settingsInterface, QStringLiteral("Read"));
    read << interfaceNamespace << animationsKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // If a change to false is heard and the read then answers true, the late answer is dropped
        // and motion stays reduced.
        if (reply.isError() || m_heardChange)
            return;
        update(reply.value().variant());
    });
}

void DesktopMotionPreference::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The portal sends this signal for other settings too.
    if (group != interfaceNamespace || key != animationsKey)
        return;
    m_heardChange = true;
    update(value.variant());
}

void DesktopMotionPreference::update(const QVariant& value)
{
    // The portal wraps the value once per protocol layer; peel every layer.
    QVariant setting = value;
    // A false inside two variants takes two turns to reach the bool, and then means reduced
    // motion. A value of another type counts as animations on.
    while (setting.userType() == qMetaTypeId<QDBusVariant>())
        setting = qvariant_cast<QDBusVariant>(setting).variant();
    // Only an explicit "false" turns animations off.
    const bool reduces = setting.typeId() == QMetaType::Bool && !setting.toBool();
    if (reduces == m_reducesMotion)
        return;
    // Stored before the signal, so a slot that calls reducesMotion() sees the new value.
    m_reducesMotion = reduces;
    Q_EMIT reducesMotionChanged(reduces);
}
