#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace host {

// Tells when the system time zone changed: systemd-timedated announces a new
// "Timezone" property on the system bus. Only the owner of
// "org.freedesktop.timedate1" is heard. Without a system bus it stays silent.
class TimeZoneObserver : public QObject {
    Q_OBJECT
public:
    static inline const QString timedateService = QStringLiteral("org.freedesktop.timedate1");
    static inline const QString timedatePath = QStringLiteral("/org/freedesktop/timedate1");

    explicit TimeZoneObserver(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    bool isObserving() const { return m_observing; }

Q_SIGNALS:
    void timeZoneChanged();

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QDBusConnection m_bus;
    bool m_observing = false;
};

} // namespace host
