#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

// The desktop's reduce-motion choice: animations off in the portal's
// "org.gnome.desktop.interface enable-animations". Read once, then followed
// through the portal's SettingChanged; without a portal, motion stays on.
class GlanceMotion : public QObject {
    Q_OBJECT
public:
    static inline const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString animationsKey = QStringLiteral("enable-animations");

    explicit GlanceMotion(QDBusConnection bus, QObject* parent = nullptr);

    // The process's watcher on the session bus, made on first use.
    static GlanceMotion& shared();
    static bool reduceMotion() { return shared().m_reduce; }

    bool reduces() const { return m_reduce; }

Q_SIGNALS:
    void reduceMotionChanged(bool reduce);

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void update(const QVariant& value);

    QDBusConnection m_bus;
    bool m_reduce = false;
    bool m_heardChange = false;
};
