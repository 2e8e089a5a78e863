// Stands for a desktop's shell on the session bus: a status-notifier watcher
// and a notification server that accept everything and print one line for
// each item registered ("item SERVICE") and each notification
// ("notify APP|SUMMARY|BODY"), so that a script can watch what reached the
// desktop. Runs until it is stopped.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTextStream>

namespace {

// Qt::endl flushes after the line. Without that, output to a pipe would sit in a buffer and a
// script would see it late.
void print(const QString& line)
{
    QTextStream out(stdout);
    out << line << Qt::endl;
}

// The class info sets the interface name on the bus, and slots and properties are exported under
// their C++ names, so these must match what clients call.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Programs may ask this before they show a tray icon; a false answer could make them do
    // without one.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service)
    {
        m_items.append(service);
        print(QStringLiteral("item ") + service);
    }
    // Accepted and dropped, since hostRegistered() answers true in any case.
    void RegisterStatusNotifierHost(const QString&) { }

private:
    QStringList m_items;
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public Q_SLOTS:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // QtDBus sends the return value as the first reply argument and the reference parameters after
    // it, so the order is name, vendor, version, specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-desktop");
    }
    // Calls are matched to slots by argument types, so the unused parameters must keep their types
    // and places.
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        // Passing the three texts in one arg() call fills all places in a single pass, so a "%1"
        // within a summary is printed as it is.
        print(QStringLiteral("notify %1|%2|%3").arg(appName, summary, body));
        // Counts up before returning, so the first notification gets 1. Zero is not a valid id in
        // the notification protocol.
        return ++m_lastId;
    }
    void CloseNotification(uint) { }

private:
    uint m_lastId = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeWatcher watcher;
    FakeNotifications notifications;
    // The slots are not marked as scriptable, so ExportAllSlots is needed to put them on the bus.
    constexpr auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
    // Objects come before names, so a client that waits for a name finds its object in place. The
    // chain stops at the first failure, for instance when a real desktop already owns a name.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, exported)
        || !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications, exported)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        print(QStringLiteral("fake-desktop: could not take the names on the session bus"));
        return 1;
    }
    // Printed only once both names are held, so a script can wait for this line before it starts a
    // program.
    print(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_desktop.moc"
