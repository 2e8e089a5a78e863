#pragma once

#include <QDBusConnection>
#include <QString>

// The application's entry in the desktop's launcher (dock, task bar, app
// grid) as the launcher-entry protocol knows it: docks listen for the
// `Update` signal, which names the application by its desktop file and
// carries the properties that change. Only the count badge is used.
class LauncherEntry {
public:
    static inline const QString interfaceName = QStringLiteral("com.canonical.Unity.LauncherEntry");
    static inline const QString objectPath = QStringLiteral("/com/brindlewick/desktop/LauncherEntry");
    static inline const QString appUri = QStringLiteral("application://brindlewick.desktop");

    explicit LauncherEntry(QDBusConnection bus = QDBusConnection::sessionBus());

    // Announces the count, shown when `visible`; false when the bus took no
    // signal (no session bus).
    bool update(qint64 count, bool visible);

private:
    QDBusConnection m_bus;
};
