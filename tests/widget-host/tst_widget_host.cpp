// The widget host with the real plug-in, a private bus, a fake clock and the
// program's render command.
#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "platform/InfoDictionary.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/WidgetCenter.h"
#include "platform/dbus/WidgetHostInterface.h"
#include "support/FakeSettingsPortal.h"
#include "support/MintedSession.h"
#include "support/PrivateBus.h"
#include "support/TestSandbox.h"
#include "tools/fake-service/FakeService.h"
#include "widget-host/GalleryWindow.h"
#include "widget-host/Placements.h"
#include "widget-host/ScreenGrid.h"
#include "widget-host/TimeZoneObserver.h"
#include "widget-host/WidgetBundleLoader.h"
#include "widget-host/WidgetHost.h"
#include "widget-host/WidgetHostService.h"
#include "widget-host/WidgetRenderer.h"
#include "widget-host/WidgetWindow.h"

#include <QAccessible>
#include <QDir>
#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QMouseEvent>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using platform::Instant;

namespace {

// The fixed clocks below are set to this moment or moved from it, the render command gets the same
// moment as --now, and the fixture's task is due on the same day.
constexpr Instant t0 = Instant::fromSecondsSince1970(1797411600); // 2026-12-16 09:00 UTC

// An entry that carries nothing but its date. The tests tell entries apart by comparing the shared
// pointers, so two entries with equal dates still count as different.
class DatedEntry final : public platform::WidgetEntry {
public:
    explicit DatedEntry(Instant date)
        : m_date(date)
    {
    }
    QDateTime date() const override { return m_date.toDateTime(); }

private:
    Instant m_date;
};

// Gives entries at the given offsets from t0 and counts its timelines.
class CountingProvider final : public platform::WidgetProvider {
public:
    explicit CountingProvider(QList<double> offsets)
        : m_offsets(std::move(offsets))
    {
    }
    platform::WidgetEntryPtr placeholder() const override { return std::make_shared<DatedEntry>(t0); }
    platform::WidgetEntryPtr snapshot(bool) const override { return placeholder(); }
    platform::WidgetTimeline timeline() const override
    {
        // The provider's interface makes this method const, which is why the counter is mutable. A
        // test reads the counter to learn how often a timeline was asked for.
        ++timelines;
        platform::WidgetTimeline timeline;
        for (const double offset : m_offsets)
            timeline.entries.append(std::make_shared<DatedEntry>(t0.addingSeconds(offset)));
        // The reload date is counted from t0 and not from the clock. Offsets {0, 60, 120} give
        // entries at 09:00, 09:01 and 09:02 and a reload at 09:15, and a second call gives the
        // same dates again in new entry objects.
        timeline.reloadAfter = t0.addingSeconds(900).toDateTime();
        return timeline;
    }
    mutable int timelines = 0;

private:
    QList<double> m_offsets;
};

// Takes the place of the desktop's URL opener: it keeps the URLs in the order they came and
// reports success, so a test can check them without starting a program.
class RecordingOpener final : public host::UrlOpener {
public:
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget, which therefore still paints as it would
        // without the counter.
        return false;
    }
    int count = 0;
};

} // namespace

// One sandbox, one loaded plug-in and one fake service serve all the tests. The sandbox is
// declared first, so the environment already points at the temporary folder when the loader is
// built. Each test that builds a host names a placements file different from those of the other
// tests, which keeps its widgets out of their lists.
class TestWidgetHost : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    host::WidgetBundleLoader m_loader;
    std::unique_ptr<bwfake::FakeService> m_fake;

    // Reads the task's state as the service holds it now, which shows the effect of a request and
    // not just its arrival. An id the service does not know gives false, the same as a task that
    // is not completed.
    bool serviceHasDone(const QString& id) const
    {
        for (const QJsonObject& task : m_fake->fixture().tasks) {
            if (task.value(QStringLiteral("id")).toString() == id)
                return task.value(QStringLiteral("status")).toString() == QLatin1String("completed");
        }
        return false;
    }

private Q_SLOTS:
    // Qt Test runs this before the other slots, and a failure here stops them from running, so
    // they can rely on the plug-in and the service being there.
    void initTestCase()
    {
        QVERIFY2(m_loader.load(QStringLiteral(BW_WIDGETS_PLUGIN_FILE)), qPrintable(m_loader.errorString()));
        // The plug-in reads the application's settings and secret store as
        // they are on disk and in the session's keyring.
        bwfake::Fixture fixture;
        fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}});
        fixture.tasks.append(QJsonObject{{"id", "t1"}, {"title", "Task"}, {"due_date", "2026-12-16"}, {"status", "todo"}});
        // The service is started before its address is read. Storing the address as BWAppURL sends
        // the plug-in's requests to the fake service.
        m_fake = std::make_unique<bwfake::FakeService>(fixture);
        QVERIFY(m_fake->start());
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), m_fake->baseUrl().toString());
    }

    // A click on a Today circle: the intent flips the task in the file, the
    // service hears it, and the widget shows the new day.
    void tickOnATodayCircleReachesTheService()
    {
        // The session belongs to the fixture's user-1 and is in the store before the widget is
        // placed and its hit regions are asked for.
        BWKeychain::shared().save(sessionFrom(m_fake->mintSession(QStringLiteral("user-1")), t0));
        BWSnapshot day = placeholderSnapshot();
        day.fetchedAt = t0;
        BWTask open;
        open.id = QStringLiteral("t1");
        open.title = QStringLiteral("Task");
        // Replaces the placeholder's tasks for the day with a single open one. Its id is the one
        // the fixture gave the service, so the tick in the file and the request to the service
        // concern the same task, and exactly one circle is expected.
        day.tasksToday = {open};
        saveSnapshot(day);
        host::WidgetHost widgetHost(m_loader.bundle(),
                                    {std::make_shared<platform::FixedClock>(t0), std::make_shared<RecordingOpener>(),
                                     m_sandbox.configHome() + QStringLiteral("/tick.json")});
        m_loader.bundle()->start(&widgetHost, m_loader.pluginFolder());
        const QString kind = QStringLiteral("com.brindlewick.widget.today");
        host::WidgetWindow* today = widgetHost.place(kind, {});
        // The view is asked with the window's own size at origin (0, 0) and with the entry now in
        // force. The rectangles are therefore in the window's coordinates, and the centre of one
        // can be clicked without conversion.
        const QList<platform::WidgetHitRegion> circles = m_loader.bundle()->view(kind)->hitRegions(
            QRectF(QPointF(), QSizeF(today->size())), *widgetHost.timelines().entry(kind));
        QCOMPARE(circles.size(), 1); // signed in: the circle is a button
        // Both spies exist before the click, so a signal sent while the click is being handled is
        // counted too.
        QSignalSpy finished(&widgetHost, &host::WidgetHost::intentFinished);
        QSignalSpy reloaded(&widgetHost.timelines(), &host::WidgetTimelines::reloadedAll);

        QTest::mouseClick(today, Qt::LeftButton, {}, circles.first().rect.center().toPoint());

        // This is the wait for the whole intent. The three checks after it do not retry, so they
        // also require that the file is written and the service has answered by the time
        // intentFinished is sent.
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(readSnapshot(snapshotFileURL())->tasksToday.first().isCompleted);
        QCOMPARE(m_fake->requestCount("PATCH", QStringLiteral("tasks/t1/complete")), 1);
        QVERIFY(serviceHasDone(QStringLiteral("t1")));
        // The reload may come after the intent has finished, hence the retry, and more than one is
        // accepted.
        QTRY_VERIFY(reloaded.count() >= 1);
        // Takes the session out again, so that the tests that follow do not find a signed-in user.
        // The item is addressed by service, account, access group and application address, the
        // last of which depends on where the fake service listens.
        platform::SecretStore::system().remove(
            {QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"),
             platform::InfoDictionary::value(QStringLiteral("BWKeychainAccessGroup")).toString(),
             BWKeychain::itemAppURL(m_fake->baseUrl())});
    }

    // Lists compare element by element, so the order of the kinds is checked as well. The families
    // are collected in the same loop and match the kinds by index: today at 0 and brief at 3 are
    // the large ones.
    void loadsThePluginAndListsTheFiveKinds()
    {
        QStringList kinds;
        QList<platform::WidgetFamily> families;
        for (const platform::WidgetKind& kind : m_loader.bundle()->kinds()) {
            kinds.append(kind.kind);
            families.append(kind.family);
        }
        QCOMPARE(kinds,
                 (QStringList{"com.brindlewick.widget.today", "com.brindlewick.widget.upnext",
                              "com.brindlewick.widget.capture", "com.brindlewick.widget.brief",
                              "com.brindlewick.widget.inbox"}));
        using F = platform::WidgetFamily;
        QCOMPARE(families, (QList<F>{F::large, F::small, F::small, F::large, F::small}));
        // A kind the plug-in does not have gives no provider, not some default one.
        QVERIFY(!m_loader.bundle()->provider(QStringLiteral("com.brindlewick.widget.clock")));
    }

    // The application is played by a second connection to a private bus, so the calls travel as
    // real messages while the service runs in this same process.
    void reloadsOverTheBusCoalesceIntoOnePass()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        host::WidgetTimelines timelines(std::make_shared<platform::FixedClock>(t0));
        auto provider = std::make_shared<CountingProvider>(QList<double>{0});
        timelines.follow(QStringLiteral("kind"), provider);
        host::WidgetHostService service(&timelines, bus.connect());
        QVERIFY(service.registerOnBus());

        // What the application sends, five times in a row.
        QDBusConnection application = bus.connect();
        QList<QDBusPendingCall> calls;
        // The calls are sent without waiting for an answer. This thread's event loop, which serves
        // them, gets its turn after the fifth is on its way; a blocking call would wait here for
        // an answer that this very thread has to give.
        for (int i = 0; i < 5; ++i) {
            calls.append(application.asyncCall(
                QDBusMessage::createMethodCall(platform::WidgetCenter::hostService, platform::WidgetCenter::hostPath,
                                               QString::fromLatin1(WidgetHostInterface::staticInterfaceName()),
                                               QStringLiteral("ReloadAllTimelines"))));
        }
        // The service answers from this thread's event loop.
        QTRY_VERIFY(
            std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& call) { return call.isFinished(); }));
        // A call that failed counts as finished too, so errors are looked for separately.
        for (const QDBusPendingCall& call : calls)
            QVERIFY2(!call.isError(), qPrintable(call.error().message()));
        QTRY_COMPARE(timelines.reloadPasses(), 1);
        // Following the kind asks for one timeline and the shared reload for another, 1 + 1 = 2.
        // If each of the five calls caused its own pass, the count would go to 1 + 5 = 6.
        QCOMPARE(provider->timelines, 2); // the first timeline and one reload

        // Nothing but the reload is on the bus.
        QDBusPendingCall introspection = application.asyncCall(QDBusMessage::createMethodCall(
            platform::WidgetCenter::hostService, platform::WidgetCenter::hostPath,
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")));
        QTRY_VERIFY(introspection.isFinished());
        const QString xml = introspection.reply().arguments().value(0).toString();
        QStringList methods;
        // The first capture group is the bare name between the quotes; the names are sorted
        // afterwards so that the comparison does not depend on their order in the XML.
        const QRegularExpression method(QStringLiteral("<method name=\"([^\"]+)\""));
        for (auto match = method.globalMatch(xml); match.hasNext();)
            methods.append(match.next().captured(1));
        methods.sort();
        // Ours, and the bus's own standard ones.
        QCOMPARE(methods,
                 (QStringList{"Get", "GetAll", "GetMachineId", "Introspect", "Ping", "ReloadAllTimelines", "Set"}));
        // Get, GetAll and Set in the list above belong to the standard Properties interface and
        // are there even when an object has no properties, so the absence of properties needs its
        // own check.
        QVERIFY(!xml.contains(QStringLiteral("<property")));
    }

    // Three announcements are sent and one may count. The first has the right content from the
    // wrong sender, the second the right sender but no Timezone among its properties, and the
    // third has both.
    void timeZoneChangesAreHeardOnlyFromTimedated()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        host::TimeZoneObserver observer(bus.connect());
        QVERIFY(observer.isObserving());
        QSignalSpy changed(&observer, &host::TimeZoneObserver::timeZoneChanged);
        // QVERIFY returns from the lambda and not from the test: a failed send is recorded as a
        // failure, but the lines after the call still run.
        const auto announce = [](QDBusConnection connection, const QVariantMap& properties) {
            QDBusMessage signal = QDBusMessage::createSignal(host::TimeZoneObserver::timedatePath,
                                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("PropertiesChanged"));
            // The three arguments of PropertiesChanged in their fixed order: the interface, the
            // changed properties with their values, and the names of properties that changed
            // without a value.
            signal << QStringLiteral("org.freedesktop.timedate1") << properties << QStringList();
            QVERIFY(connection.send(signal));
        };
        QDBusConnection stranger = bus.connect();
        announce(stranger, {{QStringLiteral("Timezone"), QStringLiteral("Asia/Tokyo")}});
        QDBusConnection timedated = bus.connect();
        // The name has to be owned before the next announcements, since it is what sets this
        // connection apart from the stranger.
        QVERIFY(timedated.registerService(host::TimeZoneObserver::timedateService));
        announce(timedated, {{QStringLiteral("NTP"), true}});
        announce(timedated, {{QStringLiteral("Timezone"), QStringLiteral("Asia/Tokyo")}});
        QTRY_COMPARE(changed.count(), 1);
        // The stranger's and the unrelated announcement arrived first and were ignored.
        QCOMPARE(changed.count(), 1);
    }

    // What logind and timedated announce on the system bus reaches the
    // running host: every timeline is asked for anew.
    void wakeAndTimeZoneChangesReloadTheTimelines_data()
    {
        // A row describes one whole D-Bus signal and the name its sender owns, so the same test
        // body can play either system service.
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        // logind sends PrepareForSleep twice: with true before the machine sleeps and with false
        // after it has woken. The row uses the second.
        QTest::newRow("wake") << "org.freedesktop.login1"
                              << "/org/freedesktop/login1"
                              << "org.freedesktop.login1.Manager"
                              << "PrepareForSleep" << QVariantList{false};
        QTest::newRow("time zone") << "org.freedesktop.timedate1"
                                   << "/org/freedesktop/timedate1"
                                   << "org.freedesktop.DBus.Properties"
                                   << "PropertiesChanged"
                                   << QVariantList{QStringLiteral("org.freedesktop.timedate1"),
                                                   QVariantMap{{QStringLiteral("Timezone"), QStringLiteral("Asia/Tokyo")}},
                                                   QStringList()};
    }

    // A private bus stands in for the system bus, which lets the test own names such as
    // org.freedesktop.login1 without touching the real services.
    void wakeAndTimeZoneChangesReloadTheTimelines()
    {
        QFETCH(QString, service);
        QFETCH(QString, path);
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        host::WidgetHost widgetHost(m_loader.bundle(),
                                    {std::make_shared<platform::FixedClock>(t0), std::make_shared<RecordingOpener>(),
                                     m_sandbox.configHome() + QStringLiteral("/system.json")});
        // Gives the host a widget whose timeline can be reloaded. The spy is created after this,
        // so whatever placing the widget sets off is not counted.
        QVERIFY(widgetHost.place(QStringLiteral("com.brindlewick.widget.inbox"), {}));
        widgetHost.observeSystem(bus.connect());
        QSignalSpy reloaded(&widgetHost.timelines(), &host::WidgetTimelines::reloadedAll);

        QDBusConnection system = bus.connect();
        // The sender takes the service's well-known name first, because the host must be able to
        // recognise the signal as coming from that service.
        QVERIFY(system.registerService(service));
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
        signal.setArguments(arguments);
        QVERIFY(system.send(signal));
        QTRY_COMPARE(reloaded.count(), 1);
    }

    // Time is moved by hand: the test sets the clock and calls updateEntries itself, so fifteen
    // minutes of timeline pass without waiting.
    void entryInForceSwitchesAtItsDate()
    {
        // Starts at 08:59:55, five seconds before the first entry's date, which is where the 5000
        // ms below come from.
        auto clock = std::make_shared<platform::FixedClock>(t0.addingSeconds(-5));
        host::WidgetTimelines timelines(clock);
        auto provider = std::make_shared<CountingProvider>(QList<double>{0, 60, 120});
        timelines.follow(QStringLiteral("kind"), provider);
        QSignalSpy changed(&timelines, &host::WidgetTimelines::entryChanged);
        const platform::WidgetTimeline* timeline = timelines.timeline(QStringLiteral("kind"));
        // Before the first date: the first entry.
        QCOMPARE(timelines.entry(QStringLiteral("kind")), timeline->entries.at(0));
        QCOMPARE(timelines.msecsUntilNextChange(), 5000);

        clock->setNow(t0.addingSeconds(60));
        timelines.updateEntries();
        QCOMPARE(timelines.entry(QStringLiteral("kind")), timeline->entries.at(1));
        // The step is from the first entry straight to the second, one change. The first was
        // already shown ahead of its date, so reaching 09:00 on the way adds none.
        QCOMPARE(changed.count(), 1);
        // From second 60 to the third entry at second 120 there are 60 s left.
        QCOMPARE(timelines.msecsUntilNextChange(), 60000);

        // A tenth of a second before the third entry's date the second is still in force, so the
        // update must not report a change.
        clock->setNow(t0.addingSeconds(119.9));
        timelines.updateEntries();
        QCOMPARE(changed.count(), 1);

        // At the reload date a new timeline is asked for.
        clock->setNow(t0.addingSeconds(900));
        timelines.updateEntries();
        // Second 900 is the provider's reload date, so the update asks it for a second timeline.
        QCOMPARE(provider->timelines, 2);
        // The reload brought new entry objects, so the expected one is taken from the timeline as
        // it is now and not through the pointer fetched earlier. Its third entry, dated second
        // 120, is the latest one not after second 900.
        QCOMPARE(timelines.entry(QStringLiteral("kind")), timelines.timeline(QStringLiteral("kind"))->entries.at(2));
    }

    void renderWritesAPNG_data()
    {
        // The size follows from the kind's family, 364 by 382 for large and 170 by 170 for small.
        // The corner is the background colour expected for the scheme, except that brief keeps a
        // dark ground in the light scheme.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("corner");
        QTest::newRow("today light") << "com.brindlewick.widget.today"
                                     << "light" << QSize(364, 382) << QColor(0xFBF9F4);
        QTest::newRow("inbox dark") << "com.brindlewick.widget.inbox"
                                    << "dark" << QSize(170, 170) << QColor(0x1B1E24);
        QTest::newRow("brief light draws on ink") << "com.brindlewick.widget.brief"
                                                  << "light" << QSize(364, 382) << QColor(0x15171C);
        // Capture has a background of its own in the dark scheme, lighter than the 0x1B1E24 that
        // inbox and today use.
        QTest::newRow("capture dark") << "com.brindlewick.widget.capture"
                                      << "dark" << QSize(170, 170) << QColor(0x2A2E36);
        QTest::newRow("today dark") << "com.brindlewick.widget.today"
                                    << "dark" << QSize(364, 382) << QColor(0x1B1E24);
        QTest::newRow("up next light") << "com.brindlewick.widget.upnext"
                                       << "light" << QSize(170, 170) << QColor(0xFBF9F4);
    }

    // Runs the real program as a separate process and judges it by the picture it writes. The time
    // is fixed by --now, so the result does not depend on the day of the run.
    void renderWritesAPNG()
    {
        QFETCH(QString, kind);
        QFETCH(QString, scheme);
        QFETCH(QSize, size);
        QFETCH(QColor, corner);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("widget.png"));
        QProcess program;
        // As run from a console without a display: rendering needs none.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The names are taken out of a copy meant for the child process; this process keeps its
        // display. The rest of the copy still holds the sandbox's HOME and XDG folders.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(environment);
        // Nothing writes missing.json in the new folder, so the widget is drawn for the case that
        // there is no snapshot.
        program.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                      {QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE), QStringLiteral("--render"),
                       kind, QStringLiteral("--scheme"), scheme, QStringLiteral("--now"),
                       QStringLiteral("2026-12-16T09:00:00Z"), QStringLiteral("--snapshot"),
                       dir.filePath(QStringLiteral("missing.json")), QStringLiteral("--out"), out});
        // Also false when the program could not be started at all.
        QVERIFY(program.waitForFinished(30000));
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
        const QImage image(out);
        // If the file is missing or is not a picture, the image is null and has no size, so this
        // comparison fails as well.
        QCOMPARE(image.size(), size);
        // Comparing rgb() leaves the alpha channel out: both sides are taken as opaque.
        QCOMPARE(image.pixelColor(2, 2).rgb(), corner.rgb());
    }

    void renderRefusesBadInput_data()
    {
        // The message is a part of the expected error text and not the whole of it, so the wording
        // around it may change.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown kind") << QStringList{"--render", "clock", "--out", "x.png"} << "unknown widget kind";
        QTest::newRow("bad scheme") << QStringList{"--render", "com.brindlewick.widget.inbox",
                                                   "--scheme", "blue",
                                                   "--out",    "x.png"}
                                    << "--scheme takes light or dark";
        // The time has neither Z nor an offset, so it does not name one instant.
        QTest::newRow("time without zone")
            << QStringList{"--render", "com.brindlewick.widget.inbox", "--now", "2026-12-16T09:00", "--out", "x.png"}
            << "--now takes";
        // Everything but the destination is valid here, so the refusal can be for the missing
        // --out alone.
        QTest::newRow("no output") << QStringList{"--render", "com.brindlewick.widget.inbox"} << "needs --out";
    }

    // Exit code 2 is what the program gives for input it refuses. Checking the message too makes
    // sure that it was refused for the reason the row is about.
    void renderRefusesBadInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess program;
        program.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                      QStringList{QStringLiteral("--plugin"), QStringLiteral(BW_WIDGETS_PLUGIN_FILE)} + arguments);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(message));
    }

    // Places lie on a grid that starts 24 inside the available area, with steps of 170 + 24 = 194:
    // 24, 218, 412 and so on. Cells are tried from left to right, starting with the top row.
    void firstFreePlaceOnTheGrid_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QList<QRect>>("taken");
        QTest::addColumn<std::optional<QPoint>>("place");
        const QSize small(170, 170);
        const QSize large(364, 382);
        const QRect screen(0, 0, 800, 600);
        QTest::newRow("empty screen") << small << screen << QList<QRect>{} << std::optional(QPoint(24, 24));
        QTest::newRow("next cell") << small << screen << QList<QRect>{{24, 24, 170, 170}}
                                   << std::optional(QPoint(218, 24));
        // The large widget covers x from 24 up to 388 and so blocks the cells at 24 and 218; the
        // next one starts at 412.
        QTest::newRow("past a large widget") << small << screen << QList<QRect>{{24, 24, 364, 382}}
                                             << std::optional(QPoint(412, 24));
        // At x 24 and 218 the large widget would lie on the two small ones. At 412 it ends at 412
        // + 364 = 776, which is still within 800.
        QTest::newRow("a large one needs room below")
            << large << screen << QList<QRect>{{24, 24, 170, 170}, {218, 24, 170, 170}}
            << std::optional(QPoint(412, 24)) ;
        // The margin is counted from the free area and not from the screen: 32 + 24 = 56.
        QTest::newRow("under a panel") << small << QRect(0, 32, 800, 568) << QList<QRect>{}
                                       << std::optional(QPoint(24, 56));
        // The same for an area that does not start at zero: 1920 + 24 = 1944.
        QTest::newRow("second screen") << small << QRect(1920, 0, 1280, 1024) << QList<QRect>{}
                                       << std::optional(QPoint(1944, 24));
        // A widget that is off the grid blocks each cell it touches. This one spans 100 to 270
        // both ways and so reaches into the cells at x 24 and 218 of the top row.
        QTest::newRow("moved widget still counts") << small << screen << QList<QRect>{{100, 100, 170, 170}}
                                                   << std::optional(QPoint(412, 24));
        // With no cell left the result is an empty optional, and the caller has to choose a place
        // in some other way.
        QTest::newRow("screen full") << small << screen << QList<QRect>{screen} << std::optional<QPoint>();
        // The height of 382 does not fit into 300, so there is no place even though nothing is
        // taken.
        QTest::newRow("screen too small") << large << QRect(0, 0, 800, 300) << QList<QRect>{}
                                          << std::optional<QPoint>();
    }

    void firstFreePlaceOnTheGrid()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QList<QRect>, taken);
        QFETCH(std::optional<QPoint>, place);
        QCOMPARE(host::ScreenGrid::firstFreePlace(size, available, taken), place);
    }

    // The frames are judged against the area used in the test, x from 0 to 800 and y from 32 to
    // 600, as with a panel 32 high at the top.
    void draggedWidgetStaysInside_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("kept");
        QTest::newRow("inside") << QRect(100, 100, 170, 170) << QPoint(100, 100);
        QTest::newRow("off the left and top") << QRect(-50, -10, 170, 170) << QPoint(0, 32);
        // The farthest allowed position is the area's end less the widget's size: 800 - 170 = 630
        // and 600 - 170 = 430.
        QTest::newRow("off the right and bottom") << QRect(700, 500, 170, 170) << QPoint(630, 430);
        // When the frame cannot fit, the top left corner wins: the widget starts at (0, 32) and
        // runs out at the right and bottom.
        QTest::newRow("larger than the screen") << QRect(-5, 40, 900, 700) << QPoint(0, 32);
    }

    // The size of the frame is left as it is; only a new top left corner comes back.
    void draggedWidgetStaysInside()
    {
        QFETCH(QRect, frame);
        QFETCH(QPoint, kept);
        QCOMPARE(host::ScreenGrid::keptInside(frame, QRect(0, 32, 800, 568)), kept);
    }

    // From the gallery, widgets take free cells instead of piling up; a drag
    // past the screen's edge leaves the widget whole on the screen.
    void addedWidgetsTakeFreeCellsAndDragsStayOnScreen()
    {
        const QString placements = m_sandbox.configHome() + QStringLiteral("/grid.json");
        host::WidgetHost widgetHost(m_loader.bundle(), {std::make_shared<platform::FixedClock>(t0),
                                                        std::make_shared<RecordingOpener>(), placements});
        // The expectations are taken from the screen the test runs on, so no resolution is assumed
        // beyond room for the three widgets.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QList<QRect> frames;
        for (const char* kind : {"com.brindlewick.widget.today", "com.brindlewick.widget.inbox",
                                 "com.brindlewick.widget.capture"}) {
            host::WidgetWindow* window = widgetHost.add(QString::fromLatin1(kind));
            QVERIFY(window);
            QVERIFY(available.contains(window->geometry()));
            // Each new window is compared with the ones before it, which covers every pair once
            // the loop is done.
            for (const QRect& other : std::as_const(frames))
                QVERIFY(!other.intersects(window->geometry()));
            frames.append(window->geometry());
        }

        host::WidgetWindow* dragged = widgetHost.windows().last();
        const QPoint grip(10, 10);
        QTest::mousePress(dragged, Qt::LeftButton, {}, grip);
        // Aims 500 beyond the corner in both directions, so the widget is held back on both axes
        // at once.
        const QPoint farAway = available.bottomRight() + QPoint(500, 500);
        // The event is built by hand to look like a drag: no button caused it, but the left one is
        // held down. It carries the local and the global position of a point that lies outside the
        // widget.
        QMouseEvent move(QEvent::MouseMove, dragged->mapFromGlobal(QPointF(farAway)), QPointF(farAway),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(dragged, &move);
        QTest::mouseRelease(dragged, Qt::LeftButton, {}, dragged->mapFromGlobal(farAway));
        // The dragged widget ends up in the corner, its last pixel on the last pixel of the free
        // area, and so is whole on the screen.
        QCOMPARE(dragged->geometry().bottomRight(), available.bottomRight());
        // A second Placements object reads the file again, so this compares what was stored after
        // the drag and not what the host has in memory.
        QCOMPARE(host::Placements(placements).load().last().position, dragged->pos());
    }

    // Adding to a full desktop: each new widget takes a spot of its own,
    // whole on the screen, in a cascade from the one added before, and is
    // remembered there.
    void aFullDesktopStillShowsWhatIsAdded()
    {
        const QString placements = m_sandbox.configHome() + QStringLiteral("/full.json");
        host::WidgetHost widgetHost(m_loader.bundle(), {std::make_shared<platform::FixedClock>(t0),
                                                        std::make_shared<RecordingOpener>(), placements});
        const QString today = QStringLiteral("com.brindlewick.widget.today");
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size = host::familySize(platform::WidgetFamily::large);
        QList<QRect> taken;
        // Asks the grid the same question the host has to answer and adds large widgets until
        // there is no free place. The list is fed with the real window frames.
        while (host::ScreenGrid::firstFreePlace(size, available, taken)) {
            // Ends the test if the added windows do not fill the grid, in which case the loop
            // would never finish.
            QVERIFY(taken.size() < 100);
            taken.append(widgetHost.add(today)->geometry());
        }
        // From here on widgets may overlap; what is required is that no two share a top left
        // corner and that each lies whole on the screen. Twelve rounds go on well past the first
        // widget that finds no cell.
        for (int added = 0; added < 12; ++added) {
            host::WidgetWindow* window = widgetHost.add(today);
            QVERIFY(window);
            QVERIFY2(available.contains(window->geometry()), qPrintable(QString::number(added)));
            for (const QRect& other : std::as_const(taken))
                QVERIFY2(other.topLeft() != window->pos(), qPrintable(QString::number(added)));
            taken.append(window->geometry());
        }
        // Counts the widgets from both loops, so the ones placed outside the grid must be
        // remembered as well.
        QCOMPARE(host::Placements(placements).load().size(), taken.size());
        QCOMPARE(host::Placements(placements).load().last().position, taken.last().topLeft());
    }

    // The gallery lies inside the screen's free area at any size and scale:
    // the widgets that do not fit a row go to the next, the rest scrolls.
    void galleryFitsTheScreen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void galleryFitsTheScreen()
    {
        QFETCH(bool, dark);
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        FakeSettingsPortal portal;
        // The portal is serving on the private bus before the host is built, so the host can learn
        // the scheme from it and not from the desktop the test runs on.
        QVERIFY(portal.serve(bus.connect(), dark ? FakeSettingsPortal::preferDark : FakeSettingsPortal::preferLight));
        host::WidgetHost widgetHost(m_loader.bundle(),
                                    {std::make_shared<platform::FixedClock>(t0), std::make_shared<RecordingOpener>(),
                                     m_sandbox.configHome() + QStringLiteral("/fits.json"), bus.connect()});
        // The answer comes over the bus and therefore some time after the host is built, hence the
        // retry.
        QTRY_COMPARE(widgetHost.scheme(), dark ? platform::WidgetScheme::dark : platform::WidgetScheme::light);
        host::GalleryWindow gallery(&widgetHost);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        // The frame includes the window manager's border and title bar, which are known once the
        // window is on the screen; that is why the wait for its exposure comes first.
        const QRect available = gallery.screen()->availableGeometry();
        QVERIFY2(available.contains(gallery.frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                                .arg(gallery.frameGeometry().width())
                                .arg(gallery.frameGeometry().height())
                                .arg(gallery.x())
                                .arg(gallery.y())
                                .arg(available.width())
                                .arg(available.height())));
        const QString screen = QStringLiteral("%1x%2@%3")
                                   .arg(gallery.screen()->geometry().width())
                                   .arg(gallery.screen()->geometry().height())
                                   .arg(gallery.devicePixelRatioF());
        QDir().mkpath(QStringLiteral(BW_WIDGET_PNG_DIR));
        // The picture is for looking at: the result of saving is not checked, so an unwritable
        // folder does not fail the test.
        gallery.grab().save(QStringLiteral(BW_WIDGET_PNG_DIR "/gallery-%1-%2.png")
                                .arg(screen, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        // Every widget can be added: its button lies on the scrolled area.
        const QList<QPushButton*> buttons = gallery.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 5);
        // The parent is the content that scrolls, not the visible part of it. A button further
        // down passes, while one laid out beyond the content, where scrolling cannot reach, fails.
        for (QPushButton* button : buttons)
            QVERIFY(button->parentWidget()->rect().contains(button->geometry()));
    }

    // The gallery wears the widgets' card and faces, and its buttons are
    // capsules as wide as their text.
    void galleryWearsTheWidgetsLook()
    {
        host::WidgetHost widgetHost(m_loader.bundle(),
                                    {std::make_shared<platform::FixedClock>(t0), std::make_shared<RecordingOpener>(),
                                     m_sandbox.configHome() + QStringLiteral("/gallery.json")});
        host::GalleryWindow gallery(&widgetHost);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        // The style is asked for in the scheme the host has, so the test holds whether that is
        // light or dark.
        const platform::WidgetStyle style = m_loader.bundle()->style(widgetHost.scheme());
        QCOMPARE(gallery.grab().toImage().pixelColor(2, 2).rgb(), style.background.rgb());

        const QList<QPushButton*> buttons = gallery.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 5);
        // The whole scrolled area, the buttons below the fold too.
        const QImage image = buttons.first()->parentWidget()->grab().toImage();
        for (QPushButton* button : buttons) {
            // 170 is the width of a small widget, so a button stretched to the width of its
            // widget's preview would fail.
            QVERIFY(button->width() < 170);
            QCOMPARE(button->font(), style.button);
            // Four pixels in from the left at half height is inside the capsule, where its round
            // end reaches furthest out, and still to the left of the text.
            const QPoint inCapsule(button->geometry().left() + 4, button->geometry().center().y());
            QCOMPARE(image.pixelColor(inCapsule).rgb(), style.buttonFill.rgb());
        }
        const QList<QLabel*> names = gallery.findChildren<QLabel*>();
        // One label has to match in both text and font; the gallery's other labels are not
        // restricted.
        QVERIFY(std::any_of(names.cbegin(), names.cend(), [&](const QLabel* label) {
            return label->text() == QLatin1String("Quick capture") && label->font() == style.title;
        }));
    }

    // A screen reader finds the capture widget's voice mark and its three
    // buttons by name, and pressing a button runs its intent.
    void capturePartsAreNamedForAssistiveTechnology()
    {
        auto opener = std::make_shared<RecordingOpener>();
        host::WidgetHost widgetHost(m_loader.bundle(), {std::make_shared<platform::FixedClock>(t0), opener,
                                                        m_sandbox.configHome() + QStringLiteral("/named.json")});
        m_loader.bundle()->start(&widgetHost, m_loader.pluginFolder());
        host::WidgetWindow* capture =
            widgetHost.place(QStringLiteral("com.brindlewick.widget.capture"), QPoint(240, 40));
        // The interface belongs to Qt's accessibility cache, so the test does not delete it or its
        // children.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(capture);
        QVERIFY(window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Quick capture"));

        QStringList names;
        QList<QAccessible::Role> roles;
        // Checks the tree in both directions: a part leads back to the window, its index leads
        // back to the part, and the point at its centre finds it again. The rectangles are in
        // screen coordinates, as is the geometry of a top-level window.
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* part = window->child(i);
            names.append(part->text(QAccessible::Name));
            roles.append(part->role());
            QCOMPARE(part->parent()->object(), capture);
            QCOMPARE(window->indexOfChild(part), i);
            QVERIFY(capture->geometry().contains(part->rect()));
            QCOMPARE(window->childAt(part->rect().center().x(), part->rect().center().y()), part);
        }
        QCOMPARE(names, (QStringList{"Note", "Link", "File", "Voice capture"}));
        using R = QAccessible::Role;
        QCOMPARE(roles, (QList<R>{R::Button, R::Button, R::Button, R::StaticText}));
        QVERIFY(!window->child(3)->actionInterface()); // the mark is no button

        QSignalSpy finished(&widgetHost, &host::WidgetHost::intentFinished);
        // Child 1 is the Link button in the list above, which is why the URL expected below has
        // mode=link.
        window->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(opener->opened, QList<QUrl>{QUrl(QStringLiteral("brindlewick://capture/new?mode=link"))});
    }

    // Alt+F4 or the window's close button: the window manager asks the
    // window to close, and the widget is gone for good.
    void closingFromTheWindowManagerRemovesTheWidget()
    {
        const QString placements = m_sandbox.configHome() + QStringLiteral("/closed.json");
        host::WidgetHost widgetHost(
            m_loader.bundle(),
            {std::make_shared<platform::FixedClock>(t0), std::make_shared<RecordingOpener>(), placements});
        const QString inbox = QStringLiteral("com.brindlewick.widget.inbox");
        // The QPointers turn null when their windows are deleted, so the test can ask about a
        // closed window without touching freed memory.
        QPointer<host::WidgetWindow> kept = widgetHost.place(QStringLiteral("com.brindlewick.widget.today"), {});
        QPointer<host::WidgetWindow> closed = widgetHost.place(inbox, QPoint(240, 40));
        QVERIFY(widgetHost.timelines().follows(inbox));

        // Closing goes through the QWindow, so the widget gets a close event that it did not ask
        // for itself. The result is true when the event was accepted.
        QVERIFY(closed->windowHandle()->close()); // as the window manager's request arrives

        // The window may be deleted some time after the close event, hence the retry.
        QTRY_VERIFY(!closed);
        QCOMPARE(widgetHost.windows(), QList<host::WidgetWindow*>{kept.data()});
        QCOMPARE(host::Placements(placements).load(),
                 (QList<host::Placement>{{QStringLiteral("com.brindlewick.widget.today"), kept->pos()}}));
        // The closed widget was the only one of its kind, so its timeline is no longer followed
        // either.
        QVERIFY(!widgetHost.timelines().follows(inbox));
    }

    // The plug-in named on the command line is the one loaded, whatever the
    // default; one that is not there stops the program with its name.
    void pluginOptionIsHonoured_data()
    {
        QTest::addColumn<QStringList>("plugin");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString real = QStringLiteral(BW_WIDGETS_PLUGIN_FILE);
        QTest::newRow("named file") << QStringList{"--plugin", real} << 0 << QString();
        QTest::newRow("named file, joined") << QStringList{"--plugin=" + real} << 0 << QString();
        QTest::newRow("missing file") << QStringList{"--plugin", "/nonexistent/widgets.so"} << 2
                                      << "no plug-in file at /nonexistent/widgets.so";
        QTest::newRow("missing file, one dash")
            << QStringList{"-plugin", "/nonexistent/widgets.so"} << 2 << "no plug-in file at /nonexistent/widgets.so";
        // The row's arguments are put after the common ones, so --plugin is the last word on the
        // command line and nothing is left to be its value.
        QTest::newRow("no file named") << QStringList{"--render", "com.brindlewick.widget.inbox", "--plugin"} << 2
                                       << "--plugin needs a FILE";
    }

    void pluginOptionIsHonoured()
    {
        QFETCH(QStringList, plugin);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Makes the default a file that does not exist in the new folder. If the program ignored
        // --plugin, the rows that expect success would fail to load anything.
        environment.insert(QStringLiteral("BW_WIDGETS_PLUGIN"), dir.filePath(QStringLiteral("default.so")));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(BW_WIDGET_HOST_PROGRAM),
                      QStringList{QStringLiteral("--render"), QStringLiteral("com.brindlewick.widget.inbox"),
                                  QStringLiteral("--out"), dir.filePath(QStringLiteral("inbox.png"))}
                          + plugin);
        QVERIFY(program.waitForFinished(30000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitCode() == exitCode, qPrintable(errors));
        QVERIFY2(errors.contains(message), qPrintable(errors));
        // The picture must be there after a success and must not be there after a refusal.
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("inbox.png"))), exitCode == 0);
    }

    void clicksRunIntentsOrOpenTheWidgetURL()
    {
        // The placeholder day is saved before the host is built, so the widgets have a snapshot
        // dated t0 to show.
        BWSnapshot day = placeholderSnapshot();
        day.fetchedAt = t0;
        saveSnapshot(day);
        auto opener = std::make_shared<RecordingOpener>();
        const QString placements = m_sandbox.configHome() + QStringLiteral("/widgets.json");
        host::WidgetHost widgetHost(m_loader.bundle(),
                                    {std::make_shared<platform::FixedClock>(t0), opener, placements});
        m_loader.bundle()->start(&widgetHost, m_loader.pluginFolder());

        host::WidgetWindow* today = widgetHost.place(QStringLiteral("com.brindlewick.widget.today"), QPoint(40, 40));
        host::WidgetWindow* capture =
            widgetHost.place(QStringLiteral("com.brindlewick.widget.capture"), QPoint(240, 40));
        QVERIFY(today && capture);
        QVERIFY(today->windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
        QVERIFY(today->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The file lists the widgets in the order they were placed, each with the position it was
        // given.
        QCOMPARE(host::Placements(placements).load(),
                 (QList<host::Placement>{{QStringLiteral("com.brindlewick.widget.today"), QPoint(40, 40)},
                                         {QStringLiteral("com.brindlewick.widget.capture"), QPoint(240, 40)}}));

        // This point lies on none of the widget's buttons, so the click opens the URL of the
        // widget as a whole.
        QTest::mouseClick(today, Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(opener->opened, QList<QUrl>{QUrl(QStringLiteral("brindlewick://tasks"))});

        // The capture widget's first button opens the note mode through its intent.
        QSignalSpy finished(&widgetHost, &host::WidgetHost::intentFinished);
        // The point is (29, 141), that is 29 in from the left edge and 29 up from the bottom of a
        // widget 170 high.
        QTest::mouseClick(capture, Qt::LeftButton, {}, QPoint(15 + 14, 170 - 15 - 14));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(opener->opened.last(), QUrl(QStringLiteral("brindlewick://capture/new?mode=note")));

        // A web address is refused and does not reach the opener, whose list stays at the two URLs
        // from the clicks.
        QVERIFY(!widgetHost.openWidgetURL(QUrl(QStringLiteral("https://example.com/"))));
        QCOMPARE(opener->opened.size(), 2);

        widgetHost.remove(today);
        // Removing the Today widget takes it out of the file at once, which leaves the capture
        // widget.
        QCOMPARE(host::Placements(placements).load().size(), 1);
    }
    // Goes through dark, light and dark again on one running window. Both directions are needed,
    // since a widget that took the scheme only once, when it was placed, would pass the first
    // check.
    void placedWidgetsFollowTheDesktopsColourScheme()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        FakeSettingsPortal portal;
        QVERIFY(portal.serve(bus.connect(), FakeSettingsPortal::preferDark));
        const QString placements = m_sandbox.configHome() + QStringLiteral("/scheme-widgets.json");
        host::WidgetHost widgetHost(m_loader.bundle(),
                                    {std::make_shared<platform::FixedClock>(t0), std::make_shared<RecordingOpener>(),
                                     placements, bus.connect()});
        m_loader.bundle()->start(&widgetHost, m_loader.pluginFolder());
        host::WidgetWindow* today = widgetHost.place(QStringLiteral("com.brindlewick.widget.today"), QPoint(40, 40));
        QVERIFY(today);
        QVERIFY(QTest::qWaitForWindowExposed(today));
        // What the window paints now, at a corner of the widget's background.
        const auto corner = [today] { return today->grab().toImage().pixelColor(2, 2).rgb(); };
        // The same two background colours that the render test expects for Today in light and in
        // dark.
        const QRgb light = QColor(0xFBF9F4).rgb();
        const QRgb dark = QColor(0x1B1E24).rgb();

        QTRY_COMPARE(widgetHost.scheme(), platform::WidgetScheme::dark);
        QCOMPARE(corner(), dark);

        // The running window repaints when the desktop turns light, and back.
        PaintCounter paints(today);
        QVERIFY(portal.setScheme(FakeSettingsPortal::preferLight));
        QTRY_COMPARE(widgetHost.scheme(), platform::WidgetScheme::light);
        // The count is checked before corner() is called, because grabbing the window paints it
        // and would be counted too.
        QTRY_VERIFY(paints.count > 0);
        QCOMPARE(corner(), light);
        // Clears what the change to light and the grab have added, so that the next count can come
        // from the change back to dark alone.
        paints.count = 0;
        QVERIFY(portal.setScheme(FakeSettingsPortal::preferDark));
        QTRY_VERIFY(paints.count > 0);
        QCOMPARE(widgetHost.scheme(), platform::WidgetScheme::dark);
        QCOMPARE(corner(), dark);
    }
};

// Creates the application and runs the private slots in the order they are declared. The moc file
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestWidgetHost)
#include "tst_widget_host.moc"
