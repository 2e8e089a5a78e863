/*
 * Exercises the menu bar item from outside, over a private D-Bus session, with a watcher, a
 * settable clock and a settable uptime in place of the desktop's own. Before each test init()
 * publishes a day with a meeting 12 minutes ahead and builds a controller, which registers its
 * item with the watcher. The tests then act as a panel would, by calls and property reads on the
 * bus, or change settings, clock and snapshot, and compare the label, the glance, the menus and
 * the log of shell callbacks. Both ends run in one thread, so whatever crosses the bus needs the
 * event loop and is awaited with QTRY macros. The controller borrows the settings and the wake
 * observer, so it has to be destroyed before either.
 */
#include "Brindlewick/glance/TodayGlance.h"
#include "Brindlewick/glance/statusitem/DBusMenu.h"
#include "Brindlewick/glance/statusitem/MenuBarController.h"
#include "Brindlewick/glance/statusitem/StatusNotifierItem.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "GlanceViewFixture.h"
#include "platform/UserDefaults.h"
#include "platform/WakeObserver.h"
#include "support/EventWait.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTest>

using namespace GlanceViewFixture;

// A stand-in for the desktop's status-notifier watcher on the private bus.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    // Uses a connection of its own, so the watcher is a separate peer on the bus from the item it
    // lists. The object is exported before the name is claimed: whoever sees the name appear can
    // call it at once.
    FakeWatcher()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-watcher")))
    {
        m_bus.registerObject(StatusNotifierItem::watcherPath, this,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        start();
    }
    // Takes down in the reverse order, the name first. Closing the named connection frees
    // "fake-watcher" for the next test's watcher, which asks for a connection by that same name.
    ~FakeWatcher() override
    {
        stop();
        m_bus.unregisterObject(StatusNotifierItem::watcherPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-watcher"));
    }
    // Fails if another process on the bus already owns the name. QVERIFY inside a helper only
    // leaves this function: the failure is recorded, but the calling test runs on.
    void start() { QVERIFY(m_bus.registerService(StatusNotifierItem::watcherService)); }
    // Gives up only the name. The object and the connection stay, so a later start() is enough to
    // bring the watcher back, with its lists as they were.
    void stop() { m_bus.unregisterService(StatusNotifierItem::watcherService); }
    bool hostRegistered() const { return true; }

    // Every registration asked for, and the items the watcher lists now.
    QStringList registered;
    // Unlike `registered`, which only grows until a test clears it, this shrinks when a
    // registration is dropped. After one drop and one retry `registered` holds two entries and
    // `listed` one.
    QStringList listed;
    // How many of the next registrations the watcher takes and then drops
    // again while the item is still on the bus, as GNOME's extension does
    // when its reading of the item fails; `dropAs` names the item in the
    // watcher's signal ("%1" the item's bus name).
    int dropsLeft = 0;
    QString dropAs = QStringLiteral("%1");

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service)
    {
        registered.append(service);
        listed.append(service);
        if (dropsLeft > 0) {
            // Counted down when the registration arrives, not when the queued drop runs. With
            // dropsLeft at 4 the first four registrations are dropped and the fifth stays listed.
            --dropsLeft;
            // After the reply, as the extension gives up a moment later.
            QMetaObject::invokeMethod(
                this, [this, service] { drop(service); }, Qt::QueuedConnection);
        }
    }

public:
    // The watcher's word that it no longer lists `item`.
    void announceDrop(const QString& item)
    {
        // Built by hand because the object is exported with its slots and properties only. It also
        // lets a test announce any name, including one that was never registered.
        QDBusMessage signal = QDBusMessage::createSignal(StatusNotifierItem::watcherPath,
                                                         StatusNotifierItem::watcherInterface,
                                                         QStringLiteral("StatusNotifierItemUnregistered"));
        signal << item;
        m_bus.send(signal);
    }

private:
    void drop(const QString& service)
    {
        // The entry goes before the signal does, so a registration made in answer to the signal is
        // added to a list without the old one and the item ends up listed once.
        listed.removeAll(service);
        announceDrop(dropAs.arg(service));
    }

private:
    QDBusConnection m_bus;
};

// Fixture and tests for the controller and its item. Each test function, and each data row of one,
// gets a new watcher, settings object, clock and controller from init(). The sandbox folder is
// shared by them all.
class TestGlanceStatusItem : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::unique_ptr<platform::UserDefaults> m_defaults;
    std::shared_ptr<platform::FixedClock> m_clock;
    std::unique_ptr<platform::WakeObserver> m_wake;
    std::unique_ptr<FakeWatcher> m_watcher;
    // Holds plain pointers to m_defaults and m_wake through its options. Declared after them, so
    // it is also destroyed first; cleanup() resets it before init() replaces the two.
    std::unique_ptr<MenuBarController> m_controller;
    // The shell callbacks in the order they were made, one word each, with "main " followed by the
    // path that was asked for.
    QStringList m_calls;
    // What the popover reads as uptime. It moves only when a test changes it, so time limits can
    // be tried without waiting.
    double m_uptime = 100;
    // The quick-capture shortcut's description, as the settings give it.
    QString m_hint;

    // Builds the controller from the current fixture. The callbacks read m_uptime and m_hint when
    // called, so a later change reaches a controller that already exists. Assigning over a live
    // controller would build the new one before the old one is gone, which is why tests that
    // rebuild it reset it first.
    void makeController()
    {
        MenuBarController::Options options;
        options.popover.shell.toggleCapture = [this] { m_calls.append(QStringLiteral("capture")); };
        options.popover.shell.showMain = [this](const QString& path) {
            m_calls.append(QStringLiteral("main ") + path);
        };
        options.popover.shell.showSettings = [this] { m_calls.append(QStringLiteral("settings")); };
        options.popover.shell.checkForUpdates = [this] { m_calls.append(QStringLiteral("updates")); };
        options.popover.shell.quit = [this] { m_calls.append(QStringLiteral("quit")); };
        // There is no data source to ask. The day on show is the one handed over with
        // publishSnapshot().
        options.popover.dataSource = []() -> BWDataSource* { return nullptr; };
        options.popover.clock = m_clock;
        options.popover.theme = [] { return GlanceTheme::light; };
        options.popover.uptime = [this] { return m_uptime; };
        options.popover.context.shortcutHint = [this] { return m_hint; };
        options.defaults = m_defaults.get();
        options.wake = m_wake.get();
        options.exportsIconTheme = true;
        // Keeps the icon folder inside the sandbox. The symbolic icon test finds the drawing
        // through the path the item itself reports.
        options.iconThemeBase = m_sandbox.path();
        m_controller = std::make_unique<MenuBarController>(options, nullptr);
    }

    // A day whose meeting starts `minutes` minutes from the clock's time.
    static BWSnapshot dayWithMeetingIn(double minutes)
    {
        BWSnapshot day = shortDay();
        day.nextMeeting = meeting(minutes);
        return day;
    }

    // A new proxy for each use, addressed to the controller of the moment, since some tests
    // replace it. It reaches the item only while the item is shown, because hiding takes its
    // service name off the bus.
    QDBusInterface item() const
    {
        return QDBusInterface(m_controller->statusItem().serviceName(), StatusNotifierItem::itemPath,
                              StatusNotifierItem::itemInterface, QDBusConnection::sessionBus());
    }

    // Reads a property as a panel does, through the bus, so a value that is right in the object
    // but not exported is noticed.
    QVariant itemProperty(const char* name) const { return item().property(name); }

    bool onBus(const QString& service) const
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(service);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(Typefaces::registerBundled());
        registerStatusItemTypes();
    }

    // The order matters at the end: the watcher is on the bus before the controller starts, so the
    // item finds it and needs no fallback icon, and the snapshot is published before the first
    // label is made.
    void init()
    {
        m_defaults = std::make_unique<platform::UserDefaults>(m_sandbox.path() + QStringLiteral("/defaults.ini"));
        // The settings file has the same path in every test, so a value left by a test that
        // stopped halfway would carry over. With both keys removed the item and its countdown are
        // shown by default.
        m_defaults->remove(BWShowMenuBarItem);
        m_defaults->remove(BWShowMeetingCountdown);
        m_clock = std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        m_wake = std::make_unique<platform::WakeObserver>(QDBusConnection::sessionBus());
        m_watcher = std::make_unique<FakeWatcher>();
        m_calls.clear();
        m_uptime = 100;
        // The same binding as the "default" row of menuShowsTheBindingInForce, which relies on the
        // controller having started with it.
        m_hint = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space).toString(QKeySequence::NativeText);
        publishSnapshot(dayWithMeetingIn(12));
        makeController();
    }

    // The controller goes while the watcher, the settings and the wake observer still exist. The
    // events left over are then delivered here and not in the middle of the next test.
    void cleanup()
    {
        m_controller.reset();
        m_watcher.reset();
        QCoreApplication::processEvents();
    }

    void registersWithTheWatcher()
    {
        const QString service = m_controller->statusItem().serviceName();
        // The first registration of the run waits for the bus as long as a
        // machine busy with other tests needs.
        QTRY_COMPARE_WITH_TIMEOUT(m_watcher->registered, QStringList{service}, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->statusItem().isRegistered(), 15000);
        // A fallback icon may exist, but it must not show beside a registered item, or the user
        // would see two.
        QVERIFY(!m_controller->fallbackIcon() || !m_controller->fallbackIcon()->isVisible());
        QCOMPARE(itemProperty("Id").toString(), QStringLiteral("BrindlewickMenuBarItem"));
        QCOMPARE(itemProperty("Title").toString(), QStringLiteral("Brindlewick"));
        QCOMPARE(itemProperty("Category").toString(), QStringLiteral("ApplicationStatus"));
        QCOMPARE(itemProperty("XAyatanaLabel").toString(), QStringLiteral("12 min"));
        // The guide stays at "60 min" while the label counts down, so a panel can reserve one
        // width and the neighbouring items do not shift.
        QCOMPARE(itemProperty("XAyatanaLabelGuide").toString(), QStringLiteral("60 min"));
        QCOMPARE(qvariant_cast<QDBusObjectPath>(itemProperty("Menu")).path(), StatusNotifierItem::menuPath);
        // The icon travels as pixels, and the tooltip says what the label shows.
        const StatusIconPixmaps icons = m_controller->statusItem().iconPixmap();
        QCOMPARE(icons.size(), 1);
        // Four bytes for each pixel and no padding between rows: an icon of 22 by 22, for example,
        // has to carry 1936 bytes.
        QCOMPARE(icons[0].bytes.size(), icons[0].width * icons[0].height * 4);
        QCOMPARE(m_controller->statusItem().toolTip().title, QStringLiteral("Brindlewick"));
        QCOMPARE(m_controller->accessibleLabel(), QStringLiteral("Brindlewick, next meeting in 12 minutes"));
    }

    // Only the spoken text has a singular: 1 gives "1 minute" and 2 gives "2 minutes", while the
    // label says "min" for both. At 90 minutes the label is empty and the spoken text is the bare
    // name.
    void labelSaysMinute_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("accessible");
        QTest::newRow("one") << 1.0 << QStringLiteral("1 min")
                             << QStringLiteral("Brindlewick, next meeting in 1 minute");
        QTest::newRow("two") << 2.0 << QStringLiteral("2 min")
                             << QStringLiteral("Brindlewick, next meeting in 2 minutes");
        QTest::newRow("none within the hour") << 90.0 << QString() << QStringLiteral("Brindlewick");
    }

    void labelSaysMinute()
    {
        QFETCH(double, minutes);
        QFETCH(QString, label);
        QFETCH(QString, accessible);
        publishSnapshot(dayWithMeetingIn(minutes));
        // No waiting here: the label has to be up to date by the time publishSnapshot() returns,
        // and the bus has to give the same text as the controller.
        QCOMPARE(m_controller->countdownText(), label);
        QCOMPARE(m_controller->accessibleLabel(), accessible);
        QCOMPARE(itemProperty("XAyatanaLabel").toString(), label);
    }

    // Counts the change signal twice, at the object and as heard on the bus. With the clock
    // standing still two updates give none; 60 seconds later the label goes from "12 min" to "11
    // min" and one is sent.
    void labelIsRewrittenOnlyOnChange()
    {
        QSignalSpy spy(&m_controller->statusItem(), &StatusNotifierItem::XAyatanaNewLabel);
        QVERIFY(QDBusConnection::sessionBus().connect(
            m_controller->statusItem().serviceName(), StatusNotifierItem::itemPath, StatusNotifierItem::itemInterface,
            QStringLiteral("XAyatanaNewLabel"), this, SLOT(heardLabel(QString, QString))));
        m_controller->updateCountdown();
        m_controller->updateCountdown();
        QCOMPARE(spy.count(), 0);
        m_clock->advance(60);
        m_controller->updateCountdown();
        QCOMPARE(spy.count(), 1);
        // Exactly one entry, so the bus carried neither a repeat nor a signal from the two idle
        // updates. The label and its guide travel together.
        QTRY_COMPARE(m_heard, QStringList{QStringLiteral("11 min|60 min")});
    }

    // Only the countdown text is waited for. Once it is empty, the spoken text and the property on
    // the bus must already agree with it. Turned on again it says "12 min", since the clock has
    // not moved.
    void countdownSettingFollowsAtOnce()
    {
        m_defaults->setValue(BWShowMeetingCountdown, false);
        QTRY_COMPARE(m_controller->countdownText(), QString());
        QCOMPARE(m_controller->accessibleLabel(), QStringLiteral("Brindlewick"));
        QCOMPARE(itemProperty("XAyatanaLabel").toString(), QString());
        m_defaults->setValue(BWShowMeetingCountdown, true);
        QTRY_COMPARE(m_controller->countdownText(), QStringLiteral("12 min"));
    }

    // Hiding has to take the item off the bus, not just mark it hidden, and must not leave an open
    // glance behind without its item.
    void hidingUnregistersAndClosesTheGlance()
    {
        const QString service = m_controller->statusItem().serviceName();
        QVERIFY(onBus(service));
        m_controller->handleClick(QPoint(200, 10));
        QVERIFY(m_controller->tray().isShown());
        m_defaults->setValue(BWShowMenuBarItem, false);
        QTRY_VERIFY(!onBus(service));
        QVERIFY(!m_controller->tray().isShown());
        QVERIFY(!m_controller->isItemVisible());
        // Removing the key, not writing true, shows the item again, which also checks the default.
        // It comes back under the same service name and registers a second time.
        m_defaults->remove(BWShowMenuBarItem);
        QTRY_VERIFY(onBus(service));
        QTRY_COMPARE(m_watcher->registered.size(), 2);
    }

    void activateOverTheBusOpensTheGlance()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDBusReply<void> reply = item().call(QStringLiteral("Activate"), area.right() - 5, area.top() + 5);
        QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
        QTRY_VERIFY(m_controller->tray().isShown());
        // The click was 5 pixels from the right edge and 5 from the top, so a popover merely
        // centred on that point would stick out. It has to be moved back into the work area.
        QVERIFY(area.contains(m_controller->tray().popover()->geometry()));
        // A second click closes it.
        item().call(QStringLiteral("Activate"), area.right() - 5, area.top() + 5);
        QTRY_VERIFY(!m_controller->tray().isShown());
    }

    // A click soon after the glance closed must not open it again. It closes at 100.0: the click
    // at 100.2 is ignored and the one at 100.3 opens it, so the limit lies between the two. An
    // ignored click must not restart the wait, or 100.3 would come only 0.1 after it.
    void reopenGuard()
    {
        m_controller->handleClick(std::nullopt);
        QVERIFY(m_controller->tray().isShown());
        m_controller->tray().close();
        QCOMPARE(m_controller->tray().lastCloseTime(), 100.0);
        m_uptime = 100.2;
        m_controller->handleClick(std::nullopt);
        QVERIFY(!m_controller->tray().isShown());
        m_uptime = 100.3;
        m_controller->handleClick(std::nullopt);
        QVERIFY(m_controller->tray().isShown());
    }

    void contextMenuOverTheBusClosesTheGlanceFirst()
    {
        m_controller->handleClick(QPoint(100, 10));
        QVERIFY(m_controller->tray().isShown());
        item().call(QStringLiteral("ContextMenu"), 100, 10);
        // The menu pointer can be null until a menu has been made, so it is tested before its
        // visibility.
        QTRY_VERIFY(m_controller->contextMenu() && m_controller->contextMenu()->isVisible());
        // Checked without waiting: by the time the menu is visible the glance must already be
        // closed.
        QVERIFY(!m_controller->tray().isShown());
        QStringList titles;
        for (QAction* action : m_controller->contextMenu()->actions())
            titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("Show Today"), QStringLiteral("Quick Capture"),
                              QStringLiteral("Open Brindlewick"), QStringLiteral("-"), QStringLiteral("Settings…"),
                              QStringLiteral("Check for Updates…"), QStringLiteral("-"),
                              QStringLiteral("Quit Brindlewick")}));
        // An open popup menu grabs mouse and keyboard, so it is closed before the next test opens
        // anything.
        m_controller->contextMenu()->close();
    }

    // "Quick Capture" shows the binding in force, in the panel's menu and in
    // the menu of the fallback icon, also after the user recorded another.
    void menuShowsTheBindingInForce_data()
    {
        QTest::addColumn<QKeySequence>("binding");
        QTest::addColumn<QStringList>("panel");
        QTest::newRow("default") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space)
                                 << QStringList{QStringLiteral("Control"), QStringLiteral("Alt"),
                                                QStringLiteral("space")};
        QTest::newRow("recorded") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)
                                  << QStringList{QStringLiteral("Control"), QStringLiteral("Shift"),
                                                 QStringLiteral("k")};
        QTest::newRow("none") << QKeySequence() << QStringList();
    }

    // Changes the binding behind a controller that is already running, then looks at both menus:
    // the one a panel fetches over the bus and the Qt menu that ContextMenu opens.
    void menuShowsTheBindingInForce()
    {
        QFETCH(QKeySequence, binding);
        QFETCH(QStringList, panel);
        m_hint = binding.toString(QKeySequence::NativeText);
        QDBusInterface menu(m_controller->statusItem().serviceName(), StatusNotifierItem::menuPath,
                            DBusMenu::interfaceName, QDBusConnection::sessionBus());
        const QDBusMessage shown = menu.call(QStringLiteral("AboutToShow"), 0);
        QCOMPARE(shown.type(), QDBusMessage::ReplyMessage);
        // The panel is told to fetch the menu again when the binding changed.
        QCOMPARE(shown.arguments().value(0).toBool(), binding != QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
        // Parent 0 is the root, depth -1 asks for all levels and the empty list for all
        // properties. The reply holds a revision number and then the layout, hence argument 1.
        const QDBusMessage reply = menu.call(QStringLiteral("GetLayout"), 0, -1, QStringList());
        DBusMenuLayoutItem layout;
        qvariant_cast<QDBusArgument>(reply.arguments().at(1)) >> layout;
        // Child 1 is "Quick Capture", after "Show Today". Without a binding the property is left
        // out altogether, so `keys` stays empty, as the "none" row expects.
        const QVariant property = layout.children.at(1).properties.value(QStringLiteral("shortcut"));
        QStringList keys;
        if (property.isValid()) {
            const QDBusArgument argument = qvariant_cast<QDBusArgument>(property);
            // The value is an array of key combinations, each itself a list of strings such as
            // "Control", "Alt", "space". A Qt argument of this kind has to be read in sequence,
            // between beginArray() and endArray(). The combinations are joined, so a second one
            // would show up as extra keys.
            argument.beginArray();
            while (!argument.atEnd()) {
                QStringList combination;
                argument >> combination;
                keys += combination;
            }
            argument.endArray();
        }
        QCOMPARE(keys, panel);

        item().call(QStringLiteral("ContextMenu"), 100, 10);
        QTRY_VERIFY(m_controller->contextMenu() && m_controller->contextMenu()->isVisible());
        QCOMPARE(m_controller->contextMenu()->actions().at(1)->shortcut(), binding);
        m_controller->contextMenu()->close();
    }

    void dbusMenuLayoutAndEvents()
    {
        QDBusInterface menu(m_controller->statusItem().serviceName(), StatusNotifierItem::menuPath,
                            DBusMenu::interfaceName, QDBusConnection::sessionBus());
        QDBusMessage reply = menu.call(QStringLiteral("GetLayout"), 0, -1, QStringList());
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.arguments().size(), 2);
        DBusMenuLayoutItem layout;
        qvariant_cast<QDBusArgument>(reply.arguments().at(1)) >> layout;
        QStringList labels;
        // Separators become "-", so one comparison covers the texts, their order and the grouping.
        // The list is the same as that of the Qt menu in
        // contextMenuOverTheBusClosesTheGlanceFirst.
        for (const DBusMenuLayoutItem& child : layout.children)
            labels.append(child.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                              ? QStringLiteral("-")
                              : child.properties.value(QStringLiteral("label")).toString());
        QCOMPARE(labels,
                 (QStringList{QStringLiteral("Show Today"), QStringLiteral("Quick Capture"),
                              QStringLiteral("Open Brindlewick"), QStringLiteral("-"), QStringLiteral("Settings…"),
                              QStringLiteral("Check for Updates…"), QStringLiteral("-"),
                              QStringLiteral("Quit Brindlewick")}));
        QCOMPARE(menu.property("Version").toUInt(), 3u);

        // The ids name entries and are not positions: rows four and seven of the menu are
        // separators, yet these six clicks bring five shell calls. "Show Today" is the one without
        // a call, as it opens the glance.
        for (int id : {1, 2, 4, 5, 7, 3})
            menu.call(QStringLiteral("Event"), id, QStringLiteral("clicked"),
                      QVariant::fromValue(QDBusVariant(QString())), 0u);
        // A hover or a separator does nothing.
        menu.call(QStringLiteral("Event"), 1, QStringLiteral("hovered"), QVariant::fromValue(QDBusVariant(QString())),
                  0u);
        // The calls must come in the order of the clicks. "main " ends in a space because the menu
        // opens the main window with an empty path.
        QTRY_COMPARE(m_calls,
                     (QStringList{QStringLiteral("capture"), QStringLiteral("main "), QStringLiteral("settings"),
                                  QStringLiteral("updates"), QStringLiteral("quit")}));
    }

    // GNOME's panel opens the menu on a click and sends Activate only on a
    // double click: the menu's first entry opens the glance, every time,
    // inside the work area near the top right where that panel keeps its
    // status items, and Esc closes it.
    void theMenusFirstEntryOpensTheGlanceEveryTime()
    {
        QDBusInterface menu(m_controller->statusItem().serviceName(), StatusNotifierItem::menuPath,
                            DBusMenu::interfaceName, QDBusConnection::sessionBus());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        for (int opening = 0; opening < 3; ++opening) {
            // Each round ends with the glance being closed, so the uptime has to move on or the
            // reopen guard would swallow the next opening. Ten is far beyond the limit tried in
            // reopenGuard.
            m_uptime += 10;
            menu.call(QStringLiteral("Event"), int(MenuBarController::MenuEntry::glance), QStringLiteral("clicked"),
                      QVariant::fromValue(QDBusVariant(QString())), 0u);
            QTRY_VERIFY(m_controller->tray().isShown());
            const QRect card = m_controller->tray().popover()->cardGeometry();
            QVERIFY2(available.contains(card),
                     qPrintable(QStringLiteral("card %1,%2 %3x%4")
                                    .arg(card.x())
                                    .arg(card.y())
                                    .arg(card.width())
                                    .arg(card.height())));
            // A menu event carries no click position, so the place has to be worked out without
            // one. The card's centre must lie in the right half of the work area.
            QVERIFY(card.center().x() > available.center().x());
            QTest::keyClick(m_controller->tray().popover(), Qt::Key_Escape);
            QTRY_VERIFY(!m_controller->tray().isShown());
        }
    }

    // A click on the item that opens its menu (the panel asks AboutToShow)
    // closes the glance: the panel's grab kept that click from it.
    void theMenuOpeningClosesTheGlance()
    {
        QDBusInterface menu(m_controller->statusItem().serviceName(), StatusNotifierItem::menuPath,
                            DBusMenu::interfaceName, QDBusConnection::sessionBus());
        m_controller->handleClick(QPoint(200, 10));
        QVERIFY(m_controller->tray().isShown());
        // Menu 0 is the root, the id a panel passes when it is about to open the whole menu. The
        // reply is checked first, so a failed call is not mistaken for a glance that stayed open.
        const QDBusReply<bool> reply = menu.call(QStringLiteral("AboutToShow"), 0);
        QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
        QTRY_VERIFY(!m_controller->tray().isShown());
    }

    // The icon by name, from a folder the item names: a single-colour
    // symbolic drawing that the panel recolours to its own foreground. Drawn
    // as GNOME draws it (every shape in the panel's colour) on its black top
    // bar, and as Plasma does (the "ColorScheme-Text" colour set to the
    // panel's) on its light and dark panels, it stands out from each.
    void theSymbolicIconIsLegibleOnEveryPanel_data()
    {
        // Chooses how the drawing gets the panel's colour: true replaces the colour in its style
        // sheet, false paints over every shape.
        QTest::addColumn<bool>("recolouredByClass");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<QColor>("foreground");
        QTest::newRow("GNOME top bar") << false << QColor(0x00, 0x00, 0x00) << QColor(0xFF, 0xFF, 0xFF);
        QTest::newRow("Plasma light panel") << true << QColor(0xEF, 0xF0, 0xF1) << QColor(0x23, 0x26, 0x29);
        QTest::newRow("Plasma dark panel") << true << QColor(0x31, 0x36, 0x3B) << QColor(0xFC, 0xFC, 0xFC);
    }
    void theSymbolicIconIsLegibleOnEveryPanel()
    {
        QFETCH(bool, recolouredByClass);
        QFETCH(QColor, panel);
        QFETCH(QColor, foreground);
        const QString name = itemProperty("IconName").toString();
        const QString folder = itemProperty("IconThemePath").toString();
        QCOMPARE(name, QStringLiteral("brindlewick-symbolic"));
        QVERIFY(!itemProperty("IconPixmap").isNull());
        // The drawing has to be in two places: directly in the named folder, and further down in
        // an icon theme tree, for panels that look there.
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".svg"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray svg = file.readAll();
        QVERIFY(
            QFileInfo::exists(folder + QStringLiteral("/hicolor/scalable/status/") + name + QStringLiteral(".svg")));

        const int size = 22;
        QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent, so that the alpha of each pixel afterwards is what the drawing
        // itself put there.
        drawn.fill(Qt::transparent);
        {
            // The text replaced must stand in the drawing exactly as written. For the dark panel
            // "color:#232629" becomes "color:#fcfcfc"; for the light panel the new colour equals
            // the old one and nothing changes. The replacement works on a copy, since it alters
            // the array in place.
            const QByteArray recoloured = recolouredByClass
                ? QByteArray(svg).replace("color:#232629", "color:" + foreground.name().toLatin1())
                : svg;
            QSvgRenderer renderer(recoloured);
            QVERIFY(renderer.isValid());
            // Lives in an inner block so that painting has ended before `drawn` is read below.
            QPainter painter(&drawn);
            renderer.render(&painter);
            if (!recolouredByClass) {
                // Every shape in the panel's colour, whatever the drawing says.
                painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                // This mode keeps the alpha already in the image and takes only the colour from
                // the fill, so the shape and its soft edges survive and the empty parts stay
                // empty.
                painter.fillRect(drawn.rect(), foreground);
            }
        }
        QImage onPanel(size, size, QImage::Format_RGB32);
        onPanel.fill(panel);
        QPainter(&onPanel).drawImage(0, 0, drawn);
        QDir().mkpath(QStringLiteral(BW_GLANCE_PNG_DIR));
        // Saved at eight times the size, 176 pixels square, for looking at. The row's name makes
        // the file name, as in status-icon-GNOME-top-bar.png. Nothing is compared with it.
        onPanel.scaled(size * 8, size * 8)
            .save(QStringLiteral(BW_GLANCE_PNG_DIR "/status-icon-%1.png")
                      .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));

        // Most of the ink is the foreground itself, and a fair share of the
        // square is inked: a drawing whose own colours the panel cannot
        // replace, or a hairline, fails here.
        int inked = 0;
        int full = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int alpha = qAlpha(drawn.pixel(x, y));
                if (alpha == 0)
                    continue;
                ++inked;
                // Softer pixels are blends of ink and panel and say little about the colour. From
                // 250 up the panel adds at most 5 of 255 to a channel: white ink at 250 on black
                // gives 250, within the tolerance of 8.
                if (alpha >= 250) {
                    ++full;
                    const QColor ink = onPanel.pixelColor(x, y);
                    QVERIFY(qAbs(ink.red() - foreground.red()) < 8 && qAbs(ink.green() - foreground.green()) < 8
                            && qAbs(ink.blue() - foreground.blue()) < 8);
                }
            }
        }
        // With 484 pixels in the square, at least 48 must be nearly opaque and fewer than 322
        // touched at all. The upper limit catches a filled square, which would have the right
        // colour but no shape.
        QVERIFY2(full >= size * size / 10, qPrintable(QString::number(full)));
        QVERIFY(inked < size * size * 2 / 3);
    }

    void reregistersWhenTheWatcherRestarts()
    {
        // The first registration is awaited before the watcher stops, so the count of 2 further
        // down can only come from the restart.
        QTRY_COMPARE(m_watcher->registered.size(), 1);
        m_watcher->stop();
        // While no watcher owns the name the fallback icon takes over. It has to disappear again
        // once the item is registered, not merely when the watcher is back.
        QTRY_VERIFY(m_controller->fallbackIcon() && m_controller->fallbackIcon()->isVisible());
        m_watcher->start();
        QTRY_COMPARE(m_watcher->registered.size(), 2);
        QTRY_VERIFY(!m_controller->fallbackIcon()->isVisible());
    }

    // The watcher drops the item right after taking it, once or more, while
    // the item stays on the bus: the item registers again and ends listed.
    void aDroppedItemRegistersAgain_data()
    {
        QTest::addColumn<int>("drops");
        QTest::addColumn<QString>("dropAs");
        QTest::newRow("once") << 1 << QStringLiteral("%1");
        QTest::newRow("four times") << 4 << QStringLiteral("%1");
        QTest::newRow("named with its path") << 1 << QStringLiteral("%1/StatusNotifierItem");
    }

    // The controller from init() has registered with a watcher that drops nothing, so it is thrown
    // away and the lists are cleared. The drops are set up before a new one is built, because its
    // first registration must already meet them.
    void aDroppedItemRegistersAgain()
    {
        QFETCH(int, drops);
        QFETCH(QString, dropAs);
        QTRY_COMPARE(m_watcher->registered.size(), 1);
        m_controller.reset();
        m_watcher->registered.clear();
        m_watcher->listed.clear();
        m_watcher->dropsLeft = drops;
        m_watcher->dropAs = dropAs;
        makeController();
        const QString service = m_controller->statusItem().serviceName();
        // Each drop costs one more registration: four drops make five, and only the fifth is kept.
        QTRY_COMPARE(m_watcher->registered.size(), drops + 1);
        QTRY_VERIFY(m_controller->statusItem().isRegistered());
        QCOMPARE(m_watcher->listed, QStringList{service});
        QVERIFY(onBus(service));
    }

    // Another item dropped, or ours after the user hid it, is no reason to
    // register; a watcher that keeps dropping the item is not asked forever.
    void registersAgainOnlyForItsOwnShownItem()
    {
        QTRY_VERIFY(m_controller->statusItem().isRegistered());
        const QString service = m_controller->statusItem().serviceName();
        // The registrations that a drop announced before now brought: the
        // first round trip lets the announcement reach the item, the second
        // goes out after any call the item made on hearing it.
        auto registrationsAfterTheBusSettles = [this] {
            for (int round = 0; round < 2; ++round) {
                QDBusPendingCall ping = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
                    StatusNotifierItem::watcherService, StatusNotifierItem::watcherPath,
                    QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
                // The ping is sent without blocking, because the item and the watcher are served
                // by this same thread. If no answer comes, -1 is returned, a count that no
                // comparison expects.
                if (!waitUntil([&] { return ping.isFinished(); }, 5000))
                    return -1;
                QCoreApplication::processEvents();
            }
            return int(m_watcher->registered.size());
        };
        m_watcher->announceDrop(QStringLiteral("org.kde.StatusNotifierItem-1-1"));
        // This name begins with our own service name, so a comparison by prefix would wrongly take
        // it for ours. The item must match the whole name, yet still accept it with the object
        // path added, as another test does.
        m_watcher->announceDrop(service + QStringLiteral("-2"));
        QCOMPARE(registrationsAfterTheBusSettles(), 1);
        QVERIFY(m_controller->statusItem().isRegistered());

        m_defaults->setValue(BWShowMenuBarItem, false);
        QTRY_VERIFY(!onBus(service));
        // This time the name is ours, but the user has hidden the item. Registering now would
        // bring back what was just switched off, so the count stays at 1.
        m_watcher->announceDrop(service);
        QCOMPARE(registrationsAfterTheBusSettles(), 1);

        m_watcher->dropsLeft = 100;
        // Has to be set before the message appears. It also makes the test fail if the warning
        // never comes, so giving up must be reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropped the item 6 times")));
        m_defaults->remove(BWShowMenuBarItem);
        // One registration from init(), one from showing the item again, then as many retries as
        // are allowed. With a limit of 5, for example, that makes 7. The last comparison makes
        // sure that no further one follows.
        const int most = 2 + StatusNotifierItem::maxReregistrations;
        QTRY_COMPARE(m_watcher->registered.size(), most);
        QTRY_VERIFY(!m_controller->statusItem().isRegistered());
        QCOMPARE(registrationsAfterTheBusSettles(), most);
    }

    // The watcher's name must be off the bus before the controller is built, or it would still
    // find one. The fallback icon is then expected at once, without waiting, complete with
    // tooltip, menu and image.
    void fallsBackWithoutAWatcher()
    {
        m_controller.reset();
        m_watcher.reset();
        QTRY_VERIFY(!onBus(StatusNotifierItem::watcherService));
        makeController();
        QSystemTrayIcon* icon = m_controller->fallbackIcon();
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->toolTip(), QStringLiteral("Brindlewick, next meeting in 12 minutes"));
        QVERIFY(icon->contextMenu());
        QVERIFY(!icon->icon().isNull());
    }

    // Moving the clock alone changes nothing, since the label is only rewritten when something
    // asks for it. The wake signal is that something: 12 minutes less the 5 that passed leave 7.
    void wakeRedrawsTheCountdown()
    {
        m_clock->advance(5 * 60);
        QCOMPARE(m_controller->countdownText(), QStringLiteral("12 min"));
        QDBusMessage signal = QDBusMessage::createSignal(platform::WakeObserver::loginPath,
                                                         platform::WakeObserver::loginInterface,
                                                         QStringLiteral("PrepareForSleep"));
        // False means that the machine has woken up; true is sent before it goes to sleep.
        signal << false;
        // Only logind's owner counts; on the private bus, own its name first.
        QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
        QVERIFY(logind.registerService(platform::WakeObserver::loginService));
        logind.send(signal);
        QTRY_COMPARE(m_controller->countdownText(), QStringLiteral("7 min"));
        // The name and the connection are given back, so a later test can own them again.
        logind.unregisterService(platform::WakeObserver::loginService);
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    }

public Q_SLOTS:
    // A public slot, because the D-Bus connection finds it by its signature. Both arguments go
    // into one entry, so a single comparison checks the pair and the number of signals.
    void heardLabel(const QString& label, const QString& guide) { m_heard.append(label + QLatin1Char('|') + guide); }

private:
    QStringList m_heard;
};

// Starts a widgets application, which the tray icon, the menus and the popover need.
QTEST_MAIN(TestGlanceStatusItem)
#include "tst_glance_statusitem.moc"
