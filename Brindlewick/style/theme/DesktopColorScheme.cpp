/*
 * Keeps one flag in step with the desktop's colour scheme over D-Bus. The constructor subscribes
 * to changes and then sends a single asynchronous read; both answers end in update(), which
 * unwraps the value, compares it with the flag and emits only on a difference. Without a bus
 * connection neither is set up and the flag stays false.
 */
#include "Brindlewick/style/theme/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// The portal wraps the value once per protocol layer (version 1 of Read
// answers a variant holding a variant); peel every layer.
QVariant unwrap(QVariant value)
{
    // A value that is not a D-Bus variant passes through untouched; a variant holding a variant
    // takes two rounds.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribing before the read leaves no gap in which a change could go unnoticed. The slot is
    // found by its text, so the types here must match the declaration of settingChanged.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));

    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceNamespace << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // The read's answer may be older than a signal already handled, and applying it would
        // bring back the previous preference.
        if (reply.isError() || m_heardChange)
            return;
        update(reply.value().variant());
    });
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The signal covers all of the portal's settings, so other groups and keys are dropped before
    // they can set m_heardChange and suppress the first read.
    if (group != appearanceNamespace || key != colorSchemeKey)
        return;
    m_heardChange = true;
    update(value.variant());
}

void DesktopColorScheme::update(const QVariant& value)
{
    const QVariant scheme = unwrap(value);
    // The portal sends an unsigned 32-bit number; anything else is no preference.
    const bool isNumber = scheme.typeId() == QMetaType::UInt || scheme.typeId() == QMetaType::Int;
    // A 1 gives true; 0, 2 or a text give false.
    const bool dark = isNumber && scheme.toUInt() == preferDark;
    if (dark == m_prefersDark)
        return;
    // Stored before the signal, so a slot that calls prefersDark() gets the new answer.
    m_prefersDark = dark;
    Q_EMIT prefersDarkChanged(dark);
}
