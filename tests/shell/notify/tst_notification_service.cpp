/*
 * Runs the real NotificationService against a fake notification server over a private D-Bus, so
 * calls, replies and signals travel as they do on a desktop. A test posts, the fake records the
 * call and gives out an id, and the test then sends a click or a close for that id; hooks record
 * what the service does in answer. Server and service share the test's thread, so nothing moves
 * unless the event loop runs, which is why results are awaited with qWaitFor or the QTRY macros.
 * Ids start at 41 in each test and rise by one per accepted post, and the tests name them
 * directly.
 */
#include "Brindlewick/shell/notify/DesktopNotifications.h"
#include "Brindlewick/shell/notify/NotificationService.h"
#include "support/PrivateBus.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {

// A notification server on the private bus: records every Notify call,
// answers with increasing ids, and sends answers the way a server does.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // One less than the first id is stored because Notify() increments before it returns: with 41,
    // m_lastId starts at 40 and the first call gets 41.
    explicit FakeNotificationServer(QDBusConnection bus, uint firstId = 41)
        : m_bus(std::move(bus))
        , m_lastId(firstId - 1)
    {
    }
    // A test may have called stop() already; both unregister calls then find nothing to remove and
    // their results are ignored.
    ~FakeNotificationServer() override { stop(); }

    // The object is registered before the name is claimed, so a client that sees the name can call
    // the object at once. If the object cannot be registered, the name is never requested.
    bool start()
    {
        return m_bus.registerObject(DesktopNotifications::path, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(DesktopNotifications::service);
    }
    // Only the name and the object go; the connection stays open, so start() can bring the same
    // server back, with its counters and last id kept.
    void stop()
    {
        m_bus.unregisterService(DesktopNotifications::service);
        m_bus.unregisterObject(DesktopNotifications::path);
    }

    void invoke(quint32 id, const QString& action) { emitFrom(m_bus, "ActionInvoked", {id, action}); }
    // The numbers are built as quint32 so that they travel as unsigned D-Bus integers. A plain int
    // would give the signal a different signature.
    void close(quint32 id) { emitFrom(m_bus, "NotificationClosed", {id, quint32(2)}); }
    QDBusConnection bus() const { return m_bus; }
    // Takes the connection as a parameter so that a test can send the same signal as the server or
    // as some other client. The bus stamps each message with its sender, and that is the only
    // difference between the two.
    static void emitFrom(QDBusConnection bus, const char* name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            DesktopNotifications::path, DesktopNotifications::interfaceName, QString::fromLatin1(name));
        signal.setArguments(arguments);
        bus.send(signal);
    }

    QList<Call> calls;
    int capabilityRequests = 0;
    // While this is not empty, Notify() refuses each call with this text as the error message.
    QString failNotifyWith;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
                             QStringLiteral("sound")};

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        ++capabilityRequests;
        return capabilities;
    }
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replacesId);
        // A refused call is neither recorded nor given an id. sendErrorReply() marks the reply as
        // handled, so the 0 returned below never reaches the caller.
        if (!failNotifyWith.isEmpty()) {
            sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Full"), failNotifyWith);
            return 0;
        }
        calls.append(Call{appName, icon, summary, body, actions, hints, timeout});
        return ++m_lastId;
    }
    void CloseNotification(uint id) { Q_UNUSED(id); }

private:
    QDBusConnection m_bus;
    uint m_lastId;
};

// Every warning logged while it lives.
class WarningLog {
public:
    WarningLog()
    {
        // The list is static because a Qt message handler is a plain function without a context
        // pointer. Clearing it here keeps warnings from an earlier test from satisfying has(); two
        // logs alive at once would share one list.
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    // Compares only the start of a line, so a test can leave out the part of a warning that comes
    // from the D-Bus error.
    static bool has(const QString& prefix)
    {
        return std::any_of(s_lines.cbegin(), s_lines.cend(),
                           [&](const QString& line) { return line.startsWith(prefix); });
    }
    static inline QStringList s_lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg)
            s_lines.append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

const QUrl AppURL(QStringLiteral("https://app.example.com/"));

} // namespace

class TestNotificationService : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<NotificationService> m_service;
    // One entry per click that opened the window, in order; nullopt means the window was shown
    // without going to a path.
    QList<std::optional<QString>> m_opened;
    QStringList m_tokens; // handed to the window system, in order
    bool m_inForeground = true;

    // The hooks capture this fixture and read it when called, so a test can change m_inForeground
    // after the service exists. The service gets a connection of its own, which makes the server a
    // separate sender on the bus.
    void makeService()
    {
        NotificationService::Hooks hooks;
        hooks.appURL = [] { return AppURL; };
        hooks.openMainWindow = [this](const std::optional<QString>& path) { m_opened.append(path); };
        hooks.takeActivationToken = [this](const QString& token) { m_tokens.append(token); };
        hooks.isInForeground = [this] { return m_inForeground; };
        m_service = std::make_unique<NotificationService>(m_bus->connect(), std::move(hooks));
    }

    // Posts and waits for the server to have the call.
    FakeNotificationServer::Call postOne(const QString& title, const QString& body, const std::optional<QString>& path)
    {
        // The count is taken before posting, so a call left from an earlier post is not mistaken
        // for this one.
        const qsizetype before = m_server->calls.size();
        m_service->post(title, body, path);
        // On a timeout the caller gets an empty Call, whose fields then fail its comparisons.
        if (!QTest::qWaitFor([&] { return m_server->calls.size() > before; }, 5000))
            return {};
        // The server has the call by now, but the service may not have handled the reply with the
        // id yet. Tests that look at openCount() next therefore wait for it.
        return m_server->calls.last();
    }

private Q_SLOTS:
    // Runs before each data row too, so a row can change the server's capabilities without
    // affecting the next, and the ids begin at 41 again.
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(m_bus->isRunning());
        m_server = std::make_unique<FakeNotificationServer>(m_bus->connect());
        QVERIFY(m_server->start());
        m_opened.clear();
        m_tokens.clear();
        m_inForeground = true;
        makeService();
    }
    void cleanup()
    {
        // Taken down in reverse order of creation, so the service and the server let go of their
        // connections while the bus still runs.
        m_service.reset();
        m_server.reset();
        m_bus.reset();
    }

    void titleAndBodyAsTheServerGetsThem_data()
    {
        QTest::addColumn<bool>("bodyMarkup"); // the server reads bodies as markup
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("shownBody");
        QTest::newRow("plain") << true << "Capture saved"
                               << "It's being filed now."
                               << "Capture saved"
                               << "It's being filed now.";
        QTest::newRow("trimmed") << true << "  \n Standup moved\t\n"
                                 << "\n  at 10:30  \n"
                                 << "Standup moved"
                                 << "at 10:30";
        // Trimming leaves nothing of this title, so the application's name takes its place. An
        // empty body has no such substitute and stays empty.
        QTest::newRow("blank title") << true << " \n\t "
                                     << ""
                                     << "Brindlewick"
                                     << "";
        QTest::newRow("empty title") << true << ""
                                     << "body"
                                     << "Brindlewick"
                                     << "body";
        // The summary is plain text in the protocol: it goes as written.
        QTest::newRow("markup in the body is escaped, the title is plain")
            << true << "Q&A <b>now</b>"
            << "<a href=\"https://evil.example/\">x</a> & <img src=y>"
            << "Q&A <b>now</b>"
            << "&lt;a href=\"https://evil.example/\"&gt;x&lt;/a&gt; &amp; &lt;img src=y&gt;";
        // Text that already looks like an entity has its ampersand escaped again in the body, so a
        // server that reads markup shows the characters the page wrote. The title is passed on
        // untouched.
        QTest::newRow("entities are not trusted") << true << "&amp;"
                                                  << "&lt;"
                                                  << "&amp;"
                                                  << "&amp;lt;";
        QTest::newRow("a server without markup gets the body as written")
            << false << "Q&A"
            << "Tom & Jerry <3"
            << "Q&A"
            << "Tom & Jerry <3";
    }
    void titleAndBodyAsTheServerGetsThem()
    {
        QFETCH(bool, bodyMarkup);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, summary);
        QFETCH(QString, shownBody);
        // This has to happen before the first post: the service asks for the capabilities then and
        // keeps the answer.
        if (!bodyMarkup)
            m_server->capabilities.removeAll(QStringLiteral("body-markup"));
        const FakeNotificationServer::Call call = postOne(title, body, std::nullopt);
        QCOMPARE(call.summary, summary);
        QCOMPARE(call.body, shownBody);
    }

    // The page's title and body can be of any length: the server gets a
    // bounded call, cut where no character is split.
    void longTextsAreCut_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("shownBody");
        const QString pair = QStringLiteral("\U0001F600"); // two code units
        // Limits count UTF-16 code units, and the ellipsis is included in them. The row of pairs
        // expects an even limit: if it were 200, keeping 199 units would split the 100th pair, so
        // 99 pairs and the ellipsis remain, 199 units in all, which is what (200 - 2) / 2 gives.
        const qsizetype title = NotificationService::MaximumTitleLength;
        const qsizetype body = NotificationService::MaximumBodyLength;
        QTest::newRow("at the limits") << QString(title, u't') << QString(body, u'b') << QString(title, u't')
                                       << QString(body, u'b');
        // One character over the title's limit already costs two: the last one that would fit
        // makes way for the ellipsis, and the result is exactly as long as the limit.
        QTest::newRow("sixteen million characters")
            << QString(title + 1, u't') << QString(16 * 1024 * 1024, u'b')
            << QString(title - 1, u't') + QChar(0x2026) << QString(body - 1, u'b') + QChar(0x2026);
        // The cut falls between the two halves of a pair: the pair goes.
        QTest::newRow("no half of a pair") << pair.repeated(title) << pair.repeated(body)
                                           << pair.repeated((title - 2) / 2) + QChar(0x2026)
                                           << pair.repeated((body - 2) / 2) + QChar(0x2026);
    }
    void longTextsAreCut()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, summary);
        QFETCH(QString, shownBody);
        m_server->capabilities.removeAll(QStringLiteral("body-markup"));
        const FakeNotificationServer::Call call = postOne(title, body, std::nullopt);
        QCOMPARE(call.summary, summary);
        QCOMPARE(call.body, shownBody);
    }

    void theCallNamesTheApplicationAndItsOneAction()
    {
        const FakeNotificationServer::Call call = postOne(QStringLiteral("T"), QStringLiteral("B"), std::nullopt);
        QCOMPARE(call.appName, QStringLiteral("Brindlewick"));
        // Not installed here: the icon is a file the server can read.
        const QUrl icon(call.icon);
        QVERIFY2(icon.isLocalFile() && QFileInfo(icon.toLocalFile()).size() > 0, qPrintable(call.icon));
        // Actions go as a flat list of key and label in turn. "default" is the key that comes back
        // in ActionInvoked, and the click tests below send it.
        QCOMPARE(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("brindlewick"));
        // -1 leaves it to the server how long the notification stays up.
        QCOMPARE(call.timeout, -1);
    }

    void soundOnlyWhileInTheBackground()
    {
        m_inForeground = true;
        const FakeNotificationServer::Call inFront = postOne(QStringLiteral("T"), QString(), std::nullopt);
        QVERIFY(!inFront.hints.contains(QStringLiteral("sound-name")));
        QVERIFY(!inFront.hints.contains(QStringLiteral("sound-file")));
        // The same service is used for both posts, so this also shows that the foreground state is
        // asked for at each post and not kept from the first.
        m_inForeground = false;
        const FakeNotificationServer::Call behind = postOne(QStringLiteral("T"), QString(), std::nullopt);
        QCOMPARE(behind.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    }

    void sanitizedPath_data()
    {
        QTest::addColumn<QString>("path");
        // "-" can stand for a refusal because it does not start with a slash and so could not be
        // an accepted path itself.
        QTest::addColumn<QString>("accepted"); // "-": none
        QTest::newRow("in-app path") << "/tasks"
                                     << "/tasks";
        QTest::newRow("with query") << "/inbox?item=42#top"
                                    << "/inbox?item=42#top";
        QTest::newRow("surrounding spaces are trimmed") << "  /inbox \n"
                                                        << "/inbox";
        QTest::newRow("root") << "/"
                              << "/";
        // A leading slash is not enough: resolved against the application's URL, two slashes start
        // a new host.
        QTest::newRow("protocol-relative") << "//evil.example/x"
                                           << "-";
        // Trimming has to come before the check of the first characters, or the spaces would hide
        // the double slash.
        QTest::newRow("spaces then protocol-relative") << "  //evil.example"
                                                       << "-";
        // Browsers read a backslash in a web URL as a slash, so this would act like the
        // protocol-relative case. The next row shows that a backslash is refused further along as
        // well.
        QTest::newRow("backslash") << "/\\evil.example"
                                   << "-";
        QTest::newRow("backslash later") << "/tasks\\x"
                                         << "-";
        QTest::newRow("relative") << "tasks"
                                  << "-";
        QTest::newRow("absolute URL") << "https://evil.example/"
                                      << "-";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "-";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("blank") << "   "
                               << "-";
    }
    void sanitizedPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, accepted);
        const std::optional<QString> result = NotificationService::sanitizedPath(path, AppURL);
        QCOMPARE(result.value_or(QStringLiteral("-")), accepted);
        QVERIFY(!NotificationService::sanitizedPath(std::nullopt, AppURL));
    }

    void aClickOpensTheMainWindowAtThePath()
    {
        postOne(QStringLiteral("Standup"), QString(), QStringLiteral("  /tasks?focus=1 "));
        // The reply carrying id 41 left on this same connection before the signal does, so the
        // service learns the id before the click arrives.
        m_server->invoke(41, QStringLiteral("default"));
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), std::optional<QString>(QStringLiteral("/tasks?focus=1")));
    }

    void aClickWithoutAnAcceptedPathOnlyShowsTheWindow_data()
    {
        QTest::addColumn<QString>("path"); // "-": none given
        QTest::newRow("none") << "-";
        QTest::newRow("another host") << "//evil.example/";
        QTest::newRow("backslash") << "/\\evil.example";
    }
    void aClickWithoutAnAcceptedPathOnlyShowsTheWindow()
    {
        QFETCH(QString, path);
        postOne(QStringLiteral("T"), QString(),
                path == QLatin1String("-") ? std::nullopt : std::optional<QString>(path));
        m_server->invoke(41, QStringLiteral("default"));
        // A refused path does not cancel the click: the window still opens, only without a
        // destination.
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), std::nullopt);
    }

    // A server that hands out activation tokens sends one just before the
    // click: it reaches the window system before the window is brought
    // forward. A token from anyone but the server, or for another
    // notification, is not taken; a click without one hands on none.
    void aClickHandsOnTheServersActivationToken()
    {
        postOne(QStringLiteral("first"), QString(), std::nullopt);
        postOne(QStringLiteral("second"), QString(), std::nullopt);
        FakeNotificationServer::emitFrom(m_bus->connect(), "ActivationToken", {quint32(41), QStringLiteral("forged")});
        FakeNotificationServer::emitFrom(m_server->bus(), "ActivationToken", {quint32(42), QStringLiteral("other")});
        // Sent on the server's connection right before the click, so the bus delivers the two in
        // this order.
        FakeNotificationServer::emitFrom(m_server->bus(), "ActivationToken", {quint32(41), QStringLiteral("token-41")});
        m_server->invoke(41, QStringLiteral("default"));
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_tokens, QStringList{QStringLiteral("token-41")});
        // The token was for that click only.
        m_server->invoke(41, QStringLiteral("default"));
        QTRY_COMPARE(m_opened.size(), 2);
        // The hook runs for the second click too, with an empty token, which gives one entry per
        // click. That the click works at all shows that a first click does not end the
        // notification.
        QCOMPARE(m_tokens, (QStringList{QStringLiteral("token-41"), QString()}));
    }

    void dismissingOrAnotherActionDoesNothing()
    {
        postOne(QStringLiteral("T"), QString(), QStringLiteral("/inbox"));
        QTRY_COMPARE(m_service->centre().openCount(), 1);
        m_server->invoke(41, QStringLiteral("snooze"));
        m_server->close(41);
        // Only the close can bring the count to 0; the unknown action before it leaves the
        // notification open.
        QTRY_COMPARE(m_service->centre().openCount(), 0);
        // Once closed, the id means nothing to us any more.
        m_server->invoke(41, QStringLiteral("default"));
        postOne(QStringLiteral("next"), QString(), std::nullopt);
        // This click follows the stale one for 41 on the same connection, so once it has been
        // handled the stale one has been too. A single entry without a path then proves that
        // "/inbox" was never opened.
        m_server->invoke(42, QStringLiteral("default"));
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), std::nullopt);
    }

    void answersFromAnyoneButTheServerAreIgnored()
    {
        postOne(QStringLiteral("T"), QString(), QStringLiteral("/inbox"));
        // Another client on the bus sends the same signal for our id, and
        // answers for ids that are not ours.
        FakeNotificationServer::emitFrom(m_bus->connect(), "ActionInvoked", {quint32(41), QStringLiteral("default")});
        FakeNotificationServer::emitFrom(m_bus->connect(), "NotificationClosed", {quint32(41), quint32(2)});
        m_server->invoke(7, QStringLiteral("default"));
        // The server's own answer, sent last, is the only one taken.
        m_server->invoke(41, QStringLiteral("default"));
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), std::optional<QString>(QStringLiteral("/inbox")));
        // Still open: the other client's NotificationClosed did not remove the entry, and neither
        // did the click.
        QCOMPARE(m_service->centre().openCount(), 1);
    }

    void postsInQuickSuccessionAskOnce()
    {
        m_service->post(QStringLiteral("one"), QString(), std::nullopt);
        // Posted before the event loop has turned, so the first post's question about capabilities
        // is still unanswered. Both posts wait for that one answer.
        m_service->post(QStringLiteral("two"), QString(), std::nullopt);
        QTRY_COMPARE(m_server->calls.size(), 2);
        QCOMPARE(m_server->capabilityRequests, 1);
        postOne(QStringLiteral("three"), QString(), std::nullopt);
        QCOMPARE(m_server->capabilityRequests, 1);
    }

    void withoutAServerNothingIsPostedAndALaterServerIsAsked()
    {
        m_server->stop();
        WarningLog log;
        m_service->post(QStringLiteral("lost"), QString(), std::nullopt);
        QTRY_VERIFY(WarningLog::has(QStringLiteral("Brindlewick: notification authorization failed: ")));
        // A failed question leaves the state undecided rather than denied, which is what lets the
        // next post ask again.
        QCOMPARE(m_service->centre().authorization(), DesktopNotifications::Authorization::NotDetermined);
        QVERIFY(m_server->calls.isEmpty());

        QVERIFY(m_server->start());
        const FakeNotificationServer::Call call = postOne(QStringLiteral("found"), QString(), std::nullopt);
        QCOMPARE(call.summary, QStringLiteral("found"));
        // One call in total: the post made without a server was dropped, not held back for the
        // later one.
        QCOMPARE(m_server->calls.size(), 1);
    }

    void aRefusedPostIsLogged()
    {
        m_server->failNotifyWith = QStringLiteral("too many notifications");
        WarningLog log;
        m_service->post(QStringLiteral("T"), QString(), std::nullopt);
        QTRY_VERIFY(WarningLog::has(QStringLiteral("Brindlewick: couldn't post notification: too many notifications")));
        // The server still answers, so the next post goes straight to it.
        m_server->failNotifyWith.clear();
        postOne(QStringLiteral("T"), QString(), std::nullopt);
        // A refusal is an answer from a live server, so what was learned about it is kept. Compare
        // the next test, where the server is gone and has to be asked again.
        QCOMPARE(m_server->capabilityRequests, 1);
    }

    void theServerGoingAwayIsAskedAboutAgain()
    {
        postOne(QStringLiteral("first"), QString(), std::nullopt);
        m_server->stop();
        WarningLog log;
        m_service->post(QStringLiteral("lost"), QString(), std::nullopt);
        QTRY_VERIFY(WarningLog::has(QStringLiteral("Brindlewick: couldn't post notification: ")));
        QCOMPARE(m_service->centre().authorization(), DesktopNotifications::Authorization::NotDetermined);
        QVERIFY(m_server->start());
        postOne(QStringLiteral("back"), QString(), std::nullopt);
        // One request before the stop and one after the restart; the count lives in the fake and
        // is not reset by stop().
        QCOMPARE(m_server->capabilityRequests, 2);
    }

    void aNewServerCannotAnswerForTheOldOnesNotifications()
    {
        postOne(QStringLiteral("T"), QString(), QStringLiteral("/inbox"));
        m_server->stop();
        // Numbering from 100 keeps the new server's own ids apart from 41, so signals for 41 can
        // only mean the old server's notification.
        FakeNotificationServer other(m_bus->connect(), 100);
        QVERIFY(other.start());
        other.invoke(41, QStringLiteral("default"));
        other.close(41);
        // A round trip to the new server, whose signals come before its reply.
        m_service->post(QStringLiteral("probe"), QString(), std::nullopt);
        // Two open means the probe was added and the old entry is still there, so the new server's
        // close for 41 was ignored.
        QTRY_COMPARE(m_service->centre().openCount(), 2);
        QCoreApplication::processEvents();
        QVERIFY(m_opened.isEmpty());
    }
};

// No display is needed: D-Bus and the event loop work with a QCoreApplication, and the foreground
// state comes from a hook.
QTEST_GUILESS_MAIN(TestNotificationService)
#include "tst_notification_service.moc"
