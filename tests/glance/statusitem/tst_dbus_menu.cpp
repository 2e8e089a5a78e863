// The menu as a panel reads it over a bus: every call gets an answer.

#include "Brindlewick/glance/statusitem/DBusMenu.h"
#include "support/PrivateBus.h"

#include <QDBusMessage>
#include <QTest>

namespace {
const QString menuPath = QStringLiteral("/MenuBar");
} // namespace

class TestDBusMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<DBusMenu> m_menu;
    std::optional<QDBusConnection> m_server;
    std::optional<QDBusConnection> m_panel;

private Q_SLOTS:
    void initTestCase()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(m_bus->isRunning());
        m_menu = std::make_unique<DBusMenu>(QList<DBusMenu::Entry>{
            {1, QStringLiteral("Quick Capture"), {QStringLiteral("Control"), QStringLiteral("space")}},
            {2, QString(), {}},
            {3, QStringLiteral("Quit Brindlewick"), {}}});
        m_server = m_bus->connect();
        QVERIFY(m_server->registerObject(menuPath, m_menu.get(), QDBusConnection::ExportAllContents));
        m_panel = m_bus->connect();
    }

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
        const QDBusMessage reply = m_panel->call(call, QDBus::BlockWithGui, 10000);
        if (!value.isValid()) {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
            return;
        }
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.arguments().value(0).value<QDBusVariant>().variant(), value);
    }
};

QTEST_GUILESS_MAIN(TestDBusMenu)
#include "tst_dbus_menu.moc"
