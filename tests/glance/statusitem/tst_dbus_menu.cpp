// The menu as a panel reads it over a bus: every call gets an answer.

#include "Brindlewick/glance/statusitem/DBusMenu.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString menuPath = QStringLiteral("/MenuBar");

// An event as a panel's own code marshals it: (isvu).
struct PanelEvent {
    int id = 0;
    QString eventId;
};

// The order of these writes makes the signature (isvu), so it must not change. The tests vary the
// id and the event name; the variant and the last number are fixed.
QDBusArgument& operator<<(QDBusArgument& argument, const PanelEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << QDBusVariant(QString()) << uint(0);
    argument.endStructure();
    return argument;
}

// Registering the type with QtDBus needs both operators. No test reads a PanelEvent back, so this
// one leaves the argument where it is.
const QDBusArgument& operator>>(const QDBusArgument& argument, PanelEvent&)
{
    return argument;
}
} // namespace

Q_DECLARE_METATYPE(PanelEvent)

class TestDBusMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<DBusMenu> m_menu;
    // Two connections to one private bus: the first exports the menu, the second calls it. They
    // are optional because they can be made only once the bus runs.
    std::optional<QDBusConnection> m_server;
    std::optional<QDBusConnection> m_panel;
    // Filled by heardUpdate(). Nothing clears it, which works because a single test subscribes and
    // expects exactly one message.
    QList<QDBusMessage> m_updates;

private Q_SLOTS:
    // Runs once, in a fixed order: the bus must be up before a connection is made, and the menu
    // must exist before its path is registered. If a check fails here, Qt Test runs none of the
    // tests.
    void initTestCase()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(m_bus->isRunning());
        // The tests rely on these ids: 1 has a shortcut, 2 has an empty label and answers as a
        // separator, 3 is the one clicked. Id 0 is not listed, yet the menu answers for it as the
        // root.
        m_menu = std::make_unique<DBusMenu>(QList<DBusMenu::Entry>{
            {1, QStringLiteral("Quick Capture"), {QStringLiteral("Control"), QStringLiteral("space")}},
            {2, QString(), {}},
            {3, QStringLiteral("Quit Brindlewick"), {}}});
        m_server = m_bus->connect();
        QVERIFY(m_server->registerObject(menuPath, m_menu.get(), QDBusConnection::ExportAllContents));
        m_panel = m_bus->connect();
    }

    // The path is unregistered before the menu behind it is destroyed, and the bus goes last.
    void cleanupTestCase()
    {
        m_server->unregisterObject(menuPath);
        m_menu.reset();
        m_bus.reset();
    }

    void getProperty_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value"); // invalid: an error answers
        QTest::newRow("label") << 1 << "label" << QVariant(QStringLiteral("Quick Capture"));
        QTest::newRow("the root's display") << 0 << "children-display" << QVariant(QStringLiteral("submenu"));
        QTest::newRow("separator") << 2 << "type" << QVariant(QStringLiteral("separator"));
        QTest::newRow("absent property") << 1 << "icon-name" << QVariant();
        QTest::newRow("property a separator lacks") << 2 << "label" << QVariant();
        QTest::newRow("unknown item") << 99 << "label" << QVariant();
    }
    void getProperty()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QDBusMessage call = QDBusMessage::createMethodCall(m_server->baseService(), menuPath, DBusMenu::interfaceName,
                                                           QStringLiteral("GetProperty"));
        call << id << name;
        // BlockWithGui keeps the event loop turning while it waits. The menu lives in this same
        // thread and needs that loop to answer; a plain blocking call would wait until the 10
        // second timeout.
        const QDBusMessage reply = m_panel->call(call, QDBus::BlockWithGui, 10000);
        if (!value.isValid()) {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
            return;
        }
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The value travels inside a D-Bus variant, so it is unwrapped once before the comparison.
        QCOMPARE(reply.arguments().value(0).value<QDBusVariant>().variant(), value);
    }

    // The group calls as a panel builds them from the wire signatures alone.
    void eventGroupClicksEachKnownItemAndNamesTheOthers()
    {
        QSignalSpy triggered(m_menu.get(), &DBusMenu::triggered);
        // Both the element and its list must be registered before the call is sent, or QtDBus
        // cannot marshal the argument.
        qDBusRegisterMetaType<PanelEvent>();
        qDBusRegisterMetaType<QList<PanelEvent>>();
        const QList<PanelEvent> events{{3, QStringLiteral("clicked")}, {42, QStringLiteral("clicked")}};
        QDBusMessage call = QDBusMessage::createMethodCall(m_server->baseService(), menuPath, DBusMenu::interfaceName,
                                                           QStringLiteral("EventGroup"));
        call << QVariant::fromValue(events);
        const QDBusMessage reply = m_panel->call(call, QDBus::BlockWithGui, 10000);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QCOMPARE(reply.signature(), QStringLiteral("ai"));
        // Item 3 exists and 42 does not, so the reply lists just 42 while the signal fires once,
        // for 3. One unknown id does not spoil the rest of the group.
        QCOMPARE(qdbus_cast<QList<int>>(reply.arguments().value(0)), QList<int>{42});
        QCOMPARE(triggered.size(), 1);
        QCOMPARE(triggered.first().value(0).toInt(), 3);
    }

    // A changed shortcut reaches a panel that listens.
    void shortcutChangesAreSignalled()
    {
        QVERIFY(m_panel->connect(m_server->baseService(), menuPath, DBusMenu::interfaceName,
                                 QStringLiteral("ItemsPropertiesUpdated"), this, SLOT(heardUpdate(QDBusMessage))));
        // The subscription above has to come first, as a signal sent before it would be missed.
        QVERIFY(m_menu->setShortcut(1, {QStringLiteral("Alt"), QStringLiteral("N")}));
        // The signal returns through the bus, so the check turns the event loop until it arrives.
        QTRY_COMPARE(m_updates.size(), 1);
        QCOMPARE(m_updates.first().signature(), QStringLiteral("a(ia{sv})a(ias)"));
    }

    // The reply holds two lists, and the second names the ids that were not found. The root 0 and
    // item 1 are known, so just 7 is left there.
    void aboutToShowGroupAnswersWithTheUnknownIds()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_server->baseService(), menuPath, DBusMenu::interfaceName,
                                                           QStringLiteral("AboutToShowGroup"));
        call << QVariant::fromValue(QList<int>{0, 1, 7});
        const QDBusMessage reply = m_panel->call(call, QDBus::BlockWithGui, 10000);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QCOMPARE(reply.signature(), QStringLiteral("aiai"));
        QCOMPARE(qdbus_cast<QList<int>>(reply.arguments().value(1)), QList<int>{7});
    }

public Q_SLOTS:
    void heardUpdate(const QDBusMessage& message) { m_updates.append(message); }
};

QTEST_GUILESS_MAIN(TestDBusMenu)
#include "tst_dbus_menu.moc"
