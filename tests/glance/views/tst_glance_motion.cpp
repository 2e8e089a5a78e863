/*
 * Checks how GlanceMotion learns the desktop's animation setting, over a private D-Bus where a
 * small portal object answers. The portal sits on one connection and the preference gets another,
 * so reads and signals travel through the bus. Where a test uses the portal, it is registered
 * before the preference is built, or the first read would find nobody. Answers arrive
 * asynchronously, so the tests wait for a later reply or for the change signal before they look at
 * the result.
 */
#include "Brindlewick/glance/views/GlanceMotion.h"
#include "Brindlewick/style/theme/DesktopColorScheme.h"
#include "support/PrivateBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

namespace {

// The portal's Settings interface with one setting: "enable-animations",
// answered as portal version 1 does (a variant inside a variant).
class MotionPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool serve(QDBusConnection bus, QVariant animations)
    {
        m_bus = bus;
        m_animations = std::move(animations);
        // The object is registered before the service name is claimed, so whoever sees the name
        // can already reach the object.
        return m_bus.registerObject(DesktopColorScheme::portalPath, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(DesktopColorScheme::portalService);
    }

    bool announce(const QString& group, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            DesktopColorScheme::portalPath, DesktopColorScheme::settingsInterface, QStringLiteral("SettingChanged"));
        // The signal carries its value in a single variant, unlike the nested one that Read()
        // returns.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        return m_bus.send(signal);
    }

public Q_SLOTS:
    // D-Bus callers reach this slot by its C++ name, so renaming it breaks the reads. Other
    // settings get an empty string, not an error.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group != GlanceMotion::interfaceNamespace || key != GlanceMotion::animationsKey)
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_animations)));
    }

private:
    QDBusConnection m_bus{QString()};
    QVariant m_animations;
};

// Returns once every reply `bus` had waiting has been handed out: replies on
// one connection arrive in order, so a later call's answer comes after them.
bool drain(QDBusConnection bus)
{
    // What the answer says is of no matter: without a portal the call ends in an error, which
    // emits finished just the same. `bus` has to be the connection the preference reads on, or the
    // order of replies proves nothing.
    QDBusMessage read = QDBusMessage::createMethodCall(DesktopColorScheme::portalService,
                                                       DesktopColorScheme::portalPath,
                                                       DesktopColorScheme::settingsInterface, QStringLiteral("Read"));
    read << GlanceMotion::interfaceNamespace << GlanceMotion::animationsKey;
    QDBusPendingCallWatcher watcher(bus.asyncCall(read));
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    return finished.wait(5000);
}

} // namespace

class TestGlanceMotion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheDesktopsAnimationSetting_data()
    {
        QTest::addColumn<QVariant>("animations");
        QTest::addColumn<bool>("reduces");
        QTest::newRow("animations off") << QVariant(false) << true;
        QTest::newRow("animations on") << QVariant(true) << false;
        // The text "false" is not the boolean false, so motion stays on.
        QTest::newRow("not a boolean") << QVariant(QStringLiteral("false")) << false;
    }

    void readsTheDesktopsAnimationSetting()
    {
        QFETCH(QVariant, animations);
        QFETCH(bool, reduces);
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        MotionPortal portal;
        QVERIFY(portal.serve(bus.connect(), animations));
        const QDBusConnection connection = bus.connect();
        GlanceMotion preference(connection);
        QVERIFY(drain(connection));
        QCOMPARE(preference.reduces(), reduces);
    }

    void followsChangesOfTheSetting()
    {
        PrivateBus bus;
        MotionPortal portal;
        QVERIFY(portal.serve(bus.connect(), QVariant(true)));
        GlanceMotion preference(bus.connect());
        QSignalSpy changed(&preference, &GlanceMotion::reduceMotionChanged);
        QVERIFY(portal.announce(GlanceMotion::interfaceNamespace, GlanceMotion::animationsKey, QVariant(false)));
        QVERIFY(changed.wait(5000));
        QVERIFY(preference.reduces());
        // Other settings are not this one.
        QVERIFY(portal.announce(DesktopColorScheme::appearanceNamespace, DesktopColorScheme::colorSchemeKey,
                                QVariant(uint(1))));
        // Signals from one sender arrive in order, so the colour scheme's has been handled by the
        // time this one shows. The count of 2 below would give away a reaction to it.
        QVERIFY(portal.announce(GlanceMotion::interfaceNamespace, GlanceMotion::animationsKey, QVariant(true)));
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.size(), 2);
        QVERIFY(!preference.reduces());
    }

    void withoutAPortalMotionStaysOn()
    {
        PrivateBus bus;
        const QDBusConnection connection = bus.connect();
        GlanceMotion preference(connection);
        QVERIFY(drain(connection));
        QVERIFY(!preference.reduces());
    }
};

QTEST_GUILESS_MAIN(TestGlanceMotion)
#include "tst_glance_motion.moc"
