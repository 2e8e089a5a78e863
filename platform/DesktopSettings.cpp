#include "platform/DesktopSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcDesktop, "com.brindlewick.desktop.desktopsettings")

// The portal wraps the value once per protocol layer (version 1 of Read
// answers a variant holding a variant); peel every layer.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

DesktopSettings::DesktopSettings(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // The bus matches a slot's parameters by their registered types: until
    // QDBusVariant is registered in this process, the subscription below is
    // refused and no change would ever be heard.
    qRegisterMetaType<QDBusVariant>();
    subscribe(firstSubscribeRetryMs);
    read(Setting::colorScheme, appearanceNamespace, colorSchemeKey);
    read(Setting::animations, interfaceNamespace, animationsKey);
}

void DesktopSettings::subscribe(int retryMs)
{
    if (m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QString, QString, QDBusVariant))))
        return;
    // Without the subscription the views would keep the scheme they started
    // with; try again, less often each time, rather than follow nothing.
    qCWarning(lcDesktop) << "Could not follow the desktop's settings:" << m_bus.lastError().message()
                         << "- trying again in" << retryMs << "ms";
    QTimer::singleShot(retryMs, this, [this, retryMs] {
        if (m_bus.isConnected())
            subscribe(std::min(retryMs * 2, maxSubscribeRetryMs));
    });
}

DesktopSettings& DesktopSettings::shared()
{
    static DesktopSettings* const settings = new DesktopSettings();
    return *settings;
}

void DesktopSettings::read(Setting setting, const QString& group, const QString& key)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    message << group << key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, setting](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        const bool heard = setting == Setting::colorScheme ? m_heardColorScheme : m_heardAnimations;
        if (reply.isError() || heard)
            return;
        take(setting, reply.value().variant());
    });
}

void DesktopSettings::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == appearanceNamespace && key == colorSchemeKey) {
        m_heardColorScheme = true;
        take(Setting::colorScheme, value.variant());
    } else if (group == interfaceNamespace && key == animationsKey) {
        m_heardAnimations = true;
        take(Setting::animations, value.variant());
    }
}

void DesktopSettings::take(Setting setting, const QVariant& value)
{
    const QVariant plain = unwrap(value);
    switch (setting) {
    case Setting::colorScheme: {
        // The portal sends an unsigned 32-bit number; anything else is no preference.
        const bool isNumber = plain.typeId() == QMetaType::UInt || plain.typeId() == QMetaType::Int;
        const bool dark = isNumber && plain.toUInt() == preferDark;
        if (dark == m_prefersDark)
            return;
        m_prefersDark = dark;
        Q_EMIT prefersDarkChanged(dark);
        return;
    }
    case Setting::animations: {
        const bool reduce = plain.typeId() == QMetaType::Bool && !plain.toBool();
        if (reduce == m_reducesMotion)
            return;
        m_reducesMotion = reduce;
        Q_EMIT reduceMotionChanged(reduce);
        return;
    }
    }
}

} // namespace platform
