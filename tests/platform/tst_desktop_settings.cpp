/*
 * Runs the desktop settings reader against a portal that each test controls, over a D-Bus daemon
 * started for that test. The portal and the settings sit on separate connections, so reads and
 * change signals really pass through the daemon. Replies arrive asynchronously, so a test creates
 * the settings, drains their connection and only then looks at the initial values. Later changes
 * are awaited with signal spies, whose counts add up over a test.
 */
#include "platform/DesktopSettings.h"
#include "support/FakeSettingsPortal.h"
#include "support/PrivateBus.h"

#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

using platform::DesktopSettings;

namespace {

// Returns once every reply `bus` had waiting has been handed out: replies on
// one connection arrive in order, so a later call's answer comes after them.
bool drain(QDBusConnection bus)
{
    QDBusMessage read = QDBusMessage::createMethodCall(FakeSettingsPortal::service, FakeSettingsPortal::path,
                                                       QStringLiteral("org.freedesktop.portal.Settings"),
                                                       QStringLiteral("Read"));
    read << FakeSettingsPortal::appearance << FakeSettingsPortal::colorScheme;
    // This has to be the connection the settings use, since replies on different connections have
    // no order between them. The call also adds one to the portal's count of scheme reads.
    QDBusPendingCallWatcher watcher(bus.asyncCall(read));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    // Waiting runs the event loop, which is what delivers the earlier replies. An error reply
    // finishes the watcher too, so false means that no answer came within five seconds, not that
    // the read was refused.
    return finished.wait(5000);
}

} // namespace

// The desktop's settings against a fake portal on a private bus.
class TestDesktopSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheSchemeAndTheAnimationSetting_data()
    {
        QTest::addColumn<QVariant>("scheme");
        QTest::addColumn<QVariant>("animations");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("reduces");
        // The cast fixes the D-Bus type as an unsigned integer; a value sent as another type is
        // expected to be ignored.
        const QVariant dark = QVariant::fromValue(uint(FakeSettingsPortal::preferDark));
        const QVariant light = QVariant::fromValue(uint(FakeSettingsPortal::preferLight));
        const QVariant none = QVariant::fromValue(uint(FakeSettingsPortal::noPreference));
        QTest::newRow("dark, animations off") << dark << QVariant(false) << true << true;
        QTest::newRow("light, animations on") << light << QVariant(true) << false << false;
        QTest::newRow("no preference") << none << QVariant(true) << false << false;
        // Both strings would convert: "1" to a number, and "false" to a false that would mean
        // reduced motion. Expecting false twice shows that the type is checked and nothing is
        // converted.
        QTest::newRow("values of other types")
            << QVariant(QStringLiteral("1")) << QVariant(QStringLiteral("false")) << false << false;
        // An invalid QVariant stands for a setting the portal doesn't have; the defaults are light
        // and full motion.
        QTest::newRow("neither setting held") << QVariant() << QVariant() << false << false;
        QTest::newRow("only animations held") << QVariant() << QVariant(false) << false << true;
    }
    void readsTheSchemeAndTheAnimationSetting()
    {
        QFETCH(QVariant, scheme);
        QFETCH(QVariant, animations);
        QFETCH(bool, dark);
        QFETCH(bool, reduces);
        // Declared first and so destroyed last: the settings and the portal are gone before the
        // bus closes their connections and stops the daemon.
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        FakeSettingsPortal portal;
        QVERIFY(portal.serve(bus.connect()));
        portal.hold(FakeSettingsPortal::appearance, FakeSettingsPortal::colorScheme, scheme);
        if (animations.isValid())
            portal.hold(FakeSettingsPortal::desktopInterface, FakeSettingsPortal::animations, animations);

        const QDBusConnection connection = bus.connect();
        DesktopSettings settings(connection);
        QVERIFY(drain(connection));
        QCOMPARE(settings.prefersDark(), dark);
        QCOMPARE(settings.reducesMotion(), reduces);
        QCOMPARE(portal.schemeReads(), 2); // ours, and the drain's
    }

    void followsChangesFromThePortalOnly()
    {
        PrivateBus bus;
        FakeSettingsPortal portal;
        QVERIFY(portal.serve(bus.connect(), FakeSettingsPortal::preferLight));
        const QDBusConnection connection = bus.connect();
        DesktopSettings settings(connection);
        QVERIFY(drain(connection));
        // The spies start after the drain, so they count changes only and not the initial reads.
        QSignalSpy dark(&settings, &DesktopSettings::prefersDarkChanged);
        QSignalSpy motion(&settings, &DesktopSettings::reduceMotionChanged);

        // Forged by another connection, another key, the right key with a
        // value of the wrong type: none of them counts.
        QDBusConnection impostor = bus.connect();
        QVERIFY(impostor.send(
            FakeSettingsPortal::settingChanged(FakeSettingsPortal::appearance, FakeSettingsPortal::colorScheme,
                                               QVariant::fromValue(uint(FakeSettingsPortal::preferDark)))));
        QVERIFY(impostor.send(FakeSettingsPortal::settingChanged(FakeSettingsPortal::desktopInterface,
                                                                 FakeSettingsPortal::animations, QVariant(false))));
        // The value is the one that would mean dark under the right key, so only the key can rule
        // it out.
        QVERIFY(portal.set(FakeSettingsPortal::appearance, QStringLiteral("accent-color"),
                           QVariant::fromValue(uint(FakeSettingsPortal::preferDark))));
        QVERIFY(
            portal.set(FakeSettingsPortal::appearance, FakeSettingsPortal::colorScheme, QVariant(QStringLiteral("1"))));
        QVERIFY(portal.set(FakeSettingsPortal::desktopInterface, QStringLiteral("gtk-theme"), QVariant(false)));

        // The genuine changes after the forged ones prove those arrived first.
        QVERIFY(portal.setScheme(FakeSettingsPortal::preferDark));
        QTRY_COMPARE(dark.size(), 1);
        QCOMPARE(dark[0][0].toBool(), true);
        QVERIFY(settings.prefersDark());
        QCOMPARE(motion.size(), 0);
        QVERIFY(!settings.reducesMotion());

        // The setting says whether animations are on, so false turns reduced motion on and true
        // turns it off again.
        QVERIFY(portal.set(FakeSettingsPortal::desktopInterface, FakeSettingsPortal::animations, QVariant(false)));
        QTRY_COMPARE(motion.size(), 1);
        QVERIFY(settings.reducesMotion());
        QVERIFY(portal.set(FakeSettingsPortal::desktopInterface, FakeSettingsPortal::animations, QVariant(true)));
        QTRY_COMPARE(motion.size(), 2);
        QVERIFY(!settings.reducesMotion());

        // No preference is light again.
        QVERIFY(portal.setScheme(FakeSettingsPortal::noPreference));
        QTRY_COMPARE(dark.size(), 2);
        QVERIFY(!settings.prefersDark());
        QCOMPARE(motion.size(), 2);
    }

    void withoutAPortalTheDesktopIsLightAndMoves()
    {
        PrivateBus bus;
        const QDBusConnection connection = bus.connect();
        DesktopSettings settings(connection);
        // Created before the drain, unlike above, so that a change signalled while the failed
        // reads come back would be counted.
        QSignalSpy dark(&settings, &DesktopSettings::prefersDarkChanged);
        QVERIFY(drain(connection));
        QVERIFY(!settings.prefersDark());
        QVERIFY(!settings.reducesMotion());
        QCOMPARE(dark.size(), 0);
    }
};

// Provides the event loop that D-Bus replies and spies need, without requiring a display.
QTEST_GUILESS_MAIN(TestDesktopSettings)
#include "tst_desktop_settings.moc"
