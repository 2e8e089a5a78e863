/*
 * Checks the launcher badge and the actions of the desktop entry from one end to the other. A
 * badge payload goes through AppCoordinator::badgeCount() to DockController::setBadge(), and a
 * fake launcher on a private bus records the signal that comes out. An action starts as an Exec
 * line in the desktop file, becomes a LaunchRequest, is encoded and decoded, and ends in the
 * logging hooks of a dock built by the coordinator. The test class has no fields, so rows share no
 * state.
 */
#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/app/AppDelegate.h"
#include "Brindlewick/app/LaunchRequest.h"
#include "Brindlewick/shell/dock/DockController.h"
#include "support/PrivateBus.h"

#include <QFile>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// A dock on the private bus: every launcher-entry update, from anyone.
class FakeLauncher : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString appUri;
        QVariantMap properties;
    };

    explicit FakeLauncher(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        // Empty service and path match any sender and object. The result is kept because a failed
        // match is reported only here; without the check a test would just wait for its timeout.
        listening = m_bus.connect(QString(), QString(), LauncherEntry::interfaceName, QStringLiteral("Update"), this,
                                  SLOT(update(QString, QVariantMap)));
    }

    bool listening = false;
    QList<Update> updates;

public Q_SLOTS:
    // The signature must stay in step with the SLOT() text above, which is matched at run time,
    // not by the compiler.
    void update(const QString& appUri, const QVariantMap& properties) { updates.append(Update{appUri, properties}); }

private:
    QDBusConnection m_bus;
};

// The sections of a desktop file: group name → key → value.
QMap<QString, QMap<QString, QString>> readDesktopFile(const QString& path)
{
    // Stays empty when the file can't be opened; the caller's lookups then give empty values and
    // its first comparison fails.
    QMap<QString, QMap<QString, QString>> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    // The key ends at the first '=', so "Exec=app --x=y" gives the key "Exec" and the value "app
    // --x=y". Nothing is trimmed, a repeated key keeps its last value, and keys before the first
    // header land in the group with the empty name.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            group = line.mid(1, line.size() - 2);
        else if (const qsizetype equals = line.indexOf(QLatin1Char('='));
                 equals > 0 && !line.startsWith(QLatin1Char('#')))
            groups[group].insert(line.left(equals), line.mid(equals + 1));
    }
    return groups;
}

} // namespace

class TestDock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fractions are cut before the test for zero, so 3.9 shows 3 and 0.5 hides the badge. Whatever
    // lies above 99 is sent as 100 and labelled "99+".
    void badgeReachesTheLauncher_data()
    {
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << QVariant(0) << qint64(0) << false << "";
        QTest::newRow("1") << QVariant(1) << qint64(1) << true << "1";
        QTest::newRow("99") << QVariant(99) << qint64(99) << true << "99";
        QTest::newRow("100") << QVariant(100) << qint64(100) << true << "99+";
        QTest::newRow("5000") << QVariant(5000.0) << qint64(100) << true << "99+";
        QTest::newRow("1e300") << QVariant(1e300) << qint64(100) << true << "99+";
        QTest::newRow("NaN") << QVariant(std::nan("")) << qint64(0) << false << "";
        QTest::newRow("-1") << QVariant(-1) << qint64(0) << false << "";
        // Infinity hides the badge while 1e300 shows "99+": a value that isn't finite is refused,
        // not limited to the range.
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << qint64(0) << false << "";
        QTest::newRow("-infinity") << QVariant(-std::numeric_limits<double>::infinity()) << qint64(0) << false << "";
        QTest::newRow("-1e300") << QVariant(-1e300) << qint64(0) << false << "";
        QTest::newRow("3.9") << QVariant(3.9) << qint64(3) << true << "3";
        QTest::newRow("0.5") << QVariant(0.5) << qint64(0) << false << "";
        QTest::newRow("99.99") << QVariant(99.99) << qint64(99) << true << "99";
        // This value doesn't fit a qint64; a plain cast would make it -1 and hide the badge.
        QTest::newRow("largest unsigned")
            << QVariant(std::numeric_limits<quint64>::max()) << qint64(100) << true << "99+";
        QTest::newRow("smallest integer") << QVariant(std::numeric_limits<qint64>::min()) << qint64(0) << false << "";
        // QVariant could convert this text to 5, so the row pins that the type of the value
        // counts.
        QTest::newRow("text") << QVariant(QStringLiteral("5")) << qint64(0) << false << "";
    }
    void badgeReachesTheLauncher()
    {
        QFETCH(QVariant, count);
        QFETCH(qint64, shown);
        QFETCH(bool, visible);
        QFETCH(QString, label);
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        // The launcher has to listen before setBadge() runs, as a bus signal isn't kept for later
        // subscribers.
        FakeLauncher launcher(bus.connect());
        QVERIFY(launcher.listening);
        DockController dock({}, bus.connect());

        QVariantMap payload;
        payload.insert(QStringLiteral("count"), count);
        const qint64 badge = AppCoordinator::badgeCount(payload);
        QCOMPARE(DockController::badgeLabel(badge), label);
        dock.setBadge(badge);

        // The signal arrives through the event loop, so the check retries. The rows with a count
        // of 0 expect an update as well, since that is what hides an earlier badge.
        QTRY_COMPARE(launcher.updates.size(), 1);
        const FakeLauncher::Update update = launcher.updates.first();
        QCOMPARE(update.appUri, QStringLiteral("application://brindlewick.desktop"));
        // The type is checked apart from the value, because toLongLong() would also accept an int.
        QCOMPARE(update.properties.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
        QCOMPARE(update.properties.value(QStringLiteral("count")).toLongLong(), shown);
        QCOMPARE(update.properties.value(QStringLiteral("count-visible")).typeId(), QMetaType::Bool);
        QCOMPARE(update.properties.value(QStringLiteral("count-visible")).toBool(), visible);
    }

    void withoutABusNothingBreaks()
    {
        // An unknown connection name gives a connection that isn't connected. The test passes when
        // both calls return.
        DockController dock({}, QDBusConnection(QStringLiteral("no such connection")));
        dock.setBadge(5);
        dock.setBadge(0);
    }

    // Each action of the desktop entry runs the program with an option that
    // becomes the matching action of the running instance's dock controller.
    void desktopEntryActionsReachTheDock_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("effect");
        QTest::newRow("quick-capture") << "quick-capture"
                                       << "Quick Capture" << QStringList{"toggle capture"};
        QTest::newRow("new-task") << "new-task"
                                  << "New Task" << QStringList{"command new-task"};
        QTest::newRow("open-inbox") << "open-inbox"
                                    << "Open Inbox" << QStringList{"show at /inbox"};
    }
    void desktopEntryActionsReachTheDock()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QStringList, effect);
        const auto desktop = readDesktopFile(QStringLiteral(BW_DESKTOP_FILE));
        // The list may end in a semicolon, hence the skipped empty parts.
        const QStringList actions = desktop.value(QStringLiteral("Desktop Entry"))
                                        .value(QStringLiteral("Actions"))
                                        .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QCOMPARE(actions, (QStringList{"quick-capture", "new-task", "open-inbox"}));
        const QMap<QString, QString> entry = desktop.value(QStringLiteral("Desktop Action ") + action);
        QCOMPARE(entry.value(QStringLiteral("Name")), name);
        const QStringList command = entry.value(QStringLiteral("Exec")).split(QLatin1Char(' '));
        QCOMPARE(command.first(), QStringLiteral("brindlewick"));

        // The program name stays in the list as its first argument. The empty environment keeps
        // variables of the machine running the test out of the request.
        const LaunchRequest request = LaunchRequest::fromArguments(command, QProcessEnvironment());
        QVERIFY(!request.link);
        QVERIFY(request.dockAction);
        // Over the socket and back, as a second launch hands it over.
        const std::optional<LaunchRequest> forwarded = LaunchRequest::decode(request.encode());
        QVERIFY(forwarded);
        QCOMPARE(*forwarded, request);

        // Declared before the coordinator, so it outlives the hooks that write to it by reference.
        QStringList log;
        AppCoordinator::Wiring wiring;
        wiring.makeDock = [&log] {
            DockController::Hooks hooks;
            hooks.toggleCapture = [&log] { log.append(QStringLiteral("toggle capture")); };
            hooks.sendCommand = [&log](const QString& command) { log.append(QStringLiteral("command ") + command); };
            hooks.showMainWindowAt = [&log](const QString& path) { log.append(QStringLiteral("show at ") + path); };
            return std::make_unique<DockController>(std::move(hooks), QDBusConnection(QString()));
        };
        AppCoordinator coordinator(std::move(wiring));
        AppDelegate delegate(coordinator);
        // The log is compared right after this call, so the hook has to run within it, not in a
        // later turn.
        delegate.handleDockAction(*forwarded->dockAction);
        QCOMPARE(log, effect);
    }
};

// Gives an event loop without a display, which is enough for the bus.
QTEST_GUILESS_MAIN(TestDock)
#include "tst_dock.moc"
