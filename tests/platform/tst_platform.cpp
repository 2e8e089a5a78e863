/*
 * Checks the settings store, the notification centre, the private group folder and the choice of
 * window system. The first two are reached through shared accessors and report to callbacks tied
 * to a local QObject, which count or record what arrives. The sandbox is a member of the test
 * object, so it exists before the first settings file is opened. The window system tests pass a
 * made-up environment to static functions, so they need no display and do not depend on the
 * session they run in.
 */
#include "platform/AppPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/WindowSystem.h"
#include "support/TestSandbox.h"

#include <QFileInfo>
#include <QTest>
#include <QThread>

using namespace platform;

class TestPlatform : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

private Q_SLOTS:
    void userDefaultsSignalPerKeyAndPersist()
    {
        UserDefaults& defaults = UserDefaults::standard();
        // Checked before anything is written, so that a wrong path stops the test before it can
        // touch the user's own settings.
        QVERIFY(defaults.filePath().startsWith(m_sandbox.configHome() + QStringLiteral("/Brindlewick/")));
        QObject context;
        int themeChanges = 0;
        int zoomChanges = 0;
        defaults.observe(QStringLiteral("BWTheme"), &context, [&] { ++themeChanges; });
        defaults.observe(QStringLiteral("BWPageZoom"), &context, [&] { ++zoomChanges; });
        defaults.setValue(QStringLiteral("BWTheme"), QStringLiteral("dark"));
        defaults.remove(QStringLiteral("BWTheme"));
        // Setting and removing the key count as one change each. No event loop runs in between, so
        // both callbacks must have been called directly.
        QCOMPARE(themeChanges, 2);
        QCOMPARE(zoomChanges, 0);

        defaults.setValue(QStringLiteral("BWPageZoom"), 1.25);
        // A second store on the same file sees the value while the first is still open, so
        // setValue() must already have brought it to the disk.
        UserDefaults reopened(defaults.filePath());
        QCOMPARE(reopened.value(QStringLiteral("BWPageZoom")).toDouble(), 1.25);
        QVERIFY(!reopened.string(QStringLiteral("BWMissing")));
    }

    void notificationsReachObserversOnTheirThread()
    {
        QObject context;
        QList<QVariant> received;
        QThread* deliveredOn = nullptr;
        // The callback notes its thread as well as the value, for the check on delivery from
        // another thread below.
        NotificationCenter::defaultCenter().observe(QStringLiteral("BWThemeDidChange"), &context,
                                                    [&](const QVariant& object) {
                                                        received.append(object);
                                                        deliveredOn = QThread::currentThread();
                                                    });
        NotificationCenter::defaultCenter().post(QStringLiteral("BWOther"), 1);
        NotificationCenter::defaultCenter().post(QStringLiteral("BWThemeDidChange"), 2);
        // Nothing has run the event loop yet, so a post from the observer's own thread is
        // delivered before post() returns. The 1 posted under the other name must not appear.
        QCOMPARE(received, QList<QVariant>{2});

        std::unique_ptr<QThread> poster(
            QThread::create([] { NotificationCenter::defaultCenter().post(QStringLiteral("BWThemeDidChange"), 3); }));
        poster->start();
        // wait() blocks this thread without handling its events, so a delivery queued to it can
        // arrive only while QTRY_COMPARE below runs the loop.
        poster->wait();
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.last(), QVariant(3));
        QCOMPARE(deliveredOn, QThread::currentThread());
    }

    void appGroupContainerIsPrivateAndConfined()
    {
        const auto container = AppPaths::appGroupContainer(QStringLiteral("group.test"));
        QCOMPARE(container, std::optional(m_sandbox.dataHome() + QStringLiteral("/group.test")));
        // QFileDevice keeps the permissions of each class of user in a hex digit of its own, the
        // last two being group and others. The mask 0x0077 picks these out, and none may be set.
        QCOMPARE(QFileInfo(*container).permissions() & 0x0077, QFileDevice::Permissions());
        // Joined to the data folder, this name would climb out of it and end in a neighbour called
        // "b". The empty name below would stand for the data folder itself.
        QVERIFY(!AppPaths::appGroupContainer(QStringLiteral("a/../../b")));
        QVERIFY(!AppPaths::appGroupContainer(QString()));
    }
    // Under Wayland the programs run through XWayland when the session offers
    // an X display, since they place their floating windows in global
    // coordinates; a choice the user made stands.
    void windowSystemChoice_data()
    {
        // An empty platform means that no preference is given. The xwayland column is separate: it
        // tells whether "xcb" would run through XWayland in that environment.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("xwayland");
        QTest::newRow("GNOME or Plasma on Wayland with XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << QByteArray("xcb")
            << true;
        QTest::newRow("Wayland socket without the session type")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << QByteArray("xcb") << true;
        QTest::newRow("session type without the socket variable")
            << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"} << QByteArray("xcb") << true;
        // With no X display there is nothing to prefer, but the session is still a Wayland one, so
        // the last column stays true.
        QTest::newRow("Wayland without an X display")
            << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QByteArray() << true;
        QTest::newRow("the user's own choice")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"} << QByteArray()
            << true;
        QTest::newRow("an X11 session") << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << QByteArray() << false;
        QTest::newRow("no display at all") << QStringList{} << QByteArray() << false;
        // Variables that are set but empty count as missing, with the same result as the row
        // before.
        QTest::newRow("empty variables") << QStringList{"WAYLAND_DISPLAY=", "DISPLAY="} << QByteArray() << false;
    }
    void windowSystemChoice()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, platform);
        QProcessEnvironment given;
        // Splits at the first equals sign: "DISPLAY=:0" gives the name DISPLAY and the value ":0".
        // Any further equals sign would stay in the value.
        for (const QString& entry : environment)
            given.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        QCOMPARE(WindowSystem::preferredPlatform(given), platform);
        // Whoever chose it, X11 in a Wayland session is XWayland.
        QFETCH(bool, xwayland);
        QCOMPARE(WindowSystem::throughXWayland(QStringLiteral("xcb"), given), xwayland);
        QVERIFY(!WindowSystem::throughXWayland(QStringLiteral("wayland"), given));
        QVERIFY(!WindowSystem::throughXWayland(QStringLiteral("offscreen"), given));
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
