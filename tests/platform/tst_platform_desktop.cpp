/*
 * Runs the observers and the widget centre against a D-Bus daemon started for each test that needs
 * one, and against the real GUI application. In the bus tests one connection plays the system's
 * side by owning the service name, and the object under test gets a connection of its own, so
 * messages really pass through the daemon. The name has to be registered before the object under
 * test is made or used. Signals and calls arrive through the event loop, so results are awaited
 * with QTRY_COMPARE, and tests that must rule out an extra signal settle the events and count
 * again.
 */
#include "platform/ActivationObserver.h"
#include "platform/WakeObserver.h"
#include "platform/WidgetCenter.h"
#include "platform/dbus/WidgetHostAdaptor.h"
#include "support/EventSettling.h"
#include "support/PrivateBus.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace platform;

namespace {

// The widget host's side of its interface, through the generated adaptor:
// counts the reloads it is asked for.
class FakeWidgetHost : public QObject {
    Q_OBJECT
public:
    // An adaptor has to be a heap-allocated child of the object it serves. The host owns it and
    // deletes it.
    FakeWidgetHost() { new WidgetHostAdaptor(this); }
    int reloads = 0;
public Q_SLOTS:
    // The adaptor passes the D-Bus call on to the slot of this name on its parent, so the name
    // must stay as the interface has it.
    void ReloadAllTimelines() { ++reloads; }
};

// Builds the login service's broadcast, with true before the machine sleeps and false once it has
// resumed.
QDBusMessage prepareForSleep(bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(WakeObserver::loginPath, WakeObserver::loginInterface,
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    return signal;
}

} // namespace

// The wake and activation observers and the widgets' reload, each against the
// real component: a private D-Bus daemon and the GUI application.
class TestPlatformDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wakeFiresAfterResumeOnly()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        QDBusConnection login = bus.connect();
        QVERIFY(login.isConnected());
        // Owning this name is what makes the connection's signals count as coming from the login
        // service.
        QVERIFY(login.registerService(WakeObserver::loginService));

        WakeObserver observer(bus.connect());
        QVERIFY(observer.isObserving());
        QSignalSpy wakes(&observer, &WakeObserver::didWake);

        QVERIFY(login.send(prepareForSleep(true)));
        QVERIFY(login.send(prepareForSleep(false)));
        QTRY_COMPARE(wakes.size(), 1);
        // The "going to sleep" announcement must not count: the wake sent
        // after it arrives after it, and is the only one counted.
        QVERIFY(login.send(prepareForSleep(true)));
        QVERIFY(login.send(prepareForSleep(false)));
        QTRY_COMPARE(wakes.size(), 2);
        // QTRY_COMPARE stops as soon as it reads 2. Counting again after the events have settled
        // catches a signal too many.
        settlePostedEvents();
        QCOMPARE(wakes.size(), 2);
    }

    void wakeIgnoresSignalsFromOtherClients()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        QDBusConnection login = bus.connect();
        QVERIFY(login.registerService(WakeObserver::loginService));
        // On the same bus but without the service name, so only the sender tells its signal from a
        // real one.
        QDBusConnection impostor = bus.connect();

        WakeObserver observer(bus.connect());
        QSignalSpy wakes(&observer, &WakeObserver::didWake);
        QVERIFY(impostor.send(prepareForSleep(false)));
        // A genuine signal sent after the forged one proves the forged one was
        // delivered first and dropped.
        QVERIFY(login.send(prepareForSleep(false)));
        QTRY_COMPARE(wakes.size(), 1);
        settlePostedEvents();
        QCOMPARE(wakes.size(), 1);
    }

    void wakeWithoutBusStaysSilent()
    {
        // Nothing listens at this path, so the observer is handed a connection that was never
        // established.
        WakeObserver observer(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")));
        QVERIFY(!observer.isObserving());
        // Qt keeps named connections for the whole process. Dropping this one frees the name for
        // reloadWithoutHostReturnsAtOnce(), which uses it again.
        QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    }

    void reloadReachesTheWidgetHost()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        QDBusConnection hostConnection = bus.connect();
        FakeWidgetHost host;
        // The object is registered before the name, so whoever sees the name finds the object
        // there. ExportAdaptors puts only the adaptor on the bus, not the host's own slots.
        QVERIFY(hostConnection.registerObject(WidgetCenter::hostPath, &host, QDBusConnection::ExportAdaptors));
        QVERIFY(hostConnection.registerService(WidgetCenter::hostService));

        WidgetCenter center(bus.connect());
        center.reloadAllTimelines();
        center.reloadAllTimelines();
        // Two calls in a row must give two reloads; they are not merged into one.
        QTRY_COMPARE(host.reloads, 2);
    }

    void reloadWithoutHostReturnsAtOnce()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        WidgetCenter center(bus.connect());
        center.reloadAllTimelines(); // nobody owns the name: ignored

        // A host that holds the name but never answers must not hold us up.
        QDBusConnection hung = bus.connect();
        QVERIFY(hung.registerService(WidgetCenter::hostService));
        QElapsedTimer elapsed;
        elapsed.start();
        center.reloadAllTimelines();
        // One second is far below D-Bus's usual reply timeout of about 25 seconds, so a call that
        // waited for its answer would be noticed.
        QVERIFY2(elapsed.elapsed() < 1000, "the reload waited for a reply");

        WidgetCenter disconnected(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")));
        // There is no result to compare: without a bus the call just has to return.
        disconnected.reloadAllTimelines();
        QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    }

    void activationFollowsTheApplicationState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("signals");
        QTest::newRow("active") << int(Qt::ApplicationActive) << 1;
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << 0;
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << 0;
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << 0;
    }

    void activationFollowsTheApplicationState()
    {
        QFETCH(int, state);
        QFETCH(int, signals);
        ActivationObserver observer;
        QSignalSpy activations(&observer, &ActivationObserver::becameActive);
        // Calls the handler directly, so states such as suspended can be tried without the
        // platform ever entering them.
        observer.applicationStateChanged(Qt::ApplicationState(state));
        QCOMPARE(activations.size(), signals);
    }

    void activationOfAWindowMakesTheApplicationActive()
    {
        QVERIFY(qGuiApp);
        // No window has been shown yet, so the application starts out inactive. Were it active
        // already, there would be no change to signal.
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
        ActivationObserver observer;
        QSignalSpy activations(&observer, &ActivationObserver::becameActive);

        QWindow window;
        window.resize(100, 100);
        window.show();
        window.requestActivate();
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    }
};

// The window test needs a GUI application, which the guiless main would not create.
QTEST_MAIN(TestPlatformDesktop)
#include "tst_platform_desktop.moc"
