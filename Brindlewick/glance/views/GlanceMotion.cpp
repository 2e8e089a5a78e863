/*
 * Turns the desktop's animation setting, read over D-Bus, into one flag and emits a signal when
 * the flag changes. The first read and the later change messages both end in update(), and a
 * change that arrives before the read's reply outranks it. Until an answer comes, motion counts as
 * on.
 */
#include "Brindlewick/glance/views/GlanceMotion.h"

#include "Brindlewick/style/theme/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

GlanceMotion::GlanceMotion(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribing before the read is sent leaves no gap in which a change could be missed. The
    // slot is looked up by its signature as text, so a renamed slot would fail at run time, not
    // when compiling.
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
        if (reply.isError() || m_heardChange)
            return;
        update(reply.value().variant());
    });
}

GlanceMotion& GlanceMotion::shared()
{
    // The object is never deleted, so the reference stays valid until the process ends.
    static GlanceMotion* motion = new GlanceMotion(QDBusConnection::sessionBus());
    return *motion;
}

void GlanceMotion::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != interfaceNamespace || key != animationsKey)
        return;
    m_heardChange = true;
    update(value.variant());
}

void GlanceMotion::update(const QVariant& value)
{
    QVariant plain = value;
    // The value can arrive wrapped in further variants, so it is unwrapped until a plain one is
    // left.
    while (plain.userType() == qMetaTypeId<QDBusVariant>())
        plain = qvariant_cast<QDBusVariant>(plain).variant();
    // Only an explicit false turns motion off.
    const bool reduce = plain.typeId() == QMetaType::Bool && !plain.toBool();
    // A repeated value emits nothing.
    if (reduce == m_reduce)
        return;
    m_reduce = reduce;
    Q_EMIT reduceMotionChanged(reduce);
}
