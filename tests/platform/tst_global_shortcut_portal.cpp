// The global shortcut through the desktop portal, against a fake portal on
// a private bus: the session and binding handshake, activations, refusals,
// and signals from peers that are not the portal.
#include "platform/GlobalShortcut.h"
#include "platform/GlobalShortcutPortal.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString portalPath = QLatin1String(GlobalShortcutPortal::path);
const QString shortcutsInterface = QLatin1String(GlobalShortcutPortal::interface);

// A portal as the desktop runs one, reduced to what the shortcut uses. It
// answers each request on the request path the caller's token names, and
// can hold its answers back or refuse the binding.
class FakePortal : public QDBusVirtualObject {
public:
    // What one BindShortcuts call carried, kept so that the tests can compare it with the session
    // handed out earlier.
    struct Binding {
        QString session;
        QList<PortalShortcutEntry> shortcuts;
    };
    QList<Binding> bindings;
    QStringList sessions;
    QStringList closed;
    // The response code for BindShortcuts: 0 is success and 1 means that the user cancelled.
    // CreateSession is answered with 0 regardless.
    uint bindAnswer = 0;
    // While this is set, answers pile up in `held` in the order of their requests. The method
    // replies themselves are still sent at once.
    bool holdAnswers = false;
    QList<QDBusMessage> held;

    explicit FakePortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    QString introspect(const QString&) const override { return {}; }

    // Handles the calls by interface and member name. Returning false leaves the call to Qt, which
    // answers it with a D-Bus error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        // The portal's paths contain the caller's unique name without its colon and with
        // underscores for dots: ":1.42" becomes "1_42".
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        if (message.interface() == QLatin1String(GlobalShortcutPortal::sessionInterface) && member == "Close") {
            closed << message.path();
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != shortcutsInterface)
            return false;
        if (member == "CreateSession") {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            // The path is built from the caller's name and its own token, so the caller can work
            // it out beforehand and listen for the response before it makes the call.
            const QString request = requestPath(sender, options.value("handle_token").toString());
            const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                        .arg(sender, options.value("session_handle_token").toString());
            sessions << session;
            // The method reply carries just the request path and goes out before the result, which
            // follows as a Response signal on that path.
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            answer(request, 0, {{"session_handle", session}});
            return true;
        }
        if (member == "BindShortcuts") {
            Binding binding;
            binding.session = qdbus_cast<QDBusObjectPath>(message.arguments().at(0)).path();
            // The list arrives still marshalled, so it has to be read out of the QDBusArgument;
            // reading needs the stream operators of PortalShortcutEntry.
            message.arguments().at(1).value<QDBusArgument>() >> binding.shortcuts;
            bindings << binding;
            // The options are the fourth argument, after the session, the shortcuts and the parent
            // window.
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(3));
            const QString request = requestPath(sender, options.value("handle_token").toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            answer(request, bindAnswer, {});
            return true;
        }
        return false;
    }

    void releaseHeld()
    {
        // The list is emptied before the first signal goes out, so each answer is sent once, even
        // if releaseHeld() is called again.
        for (const QDBusMessage& signal : std::exchange(held, {}))
            m_bus.send(signal);
    }

    void activate(const QString& session, const QString& id) { emitActivated(m_bus, session, id); }

    // Static and given a connection, so that a test can send the same signal from a peer other
    // than the portal; the sender is then the only difference.
    static void emitActivated(QDBusConnection bus, const QString& session, const QString& id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        // The arguments are those of the portal's Activated signal: session, shortcut id,
        // timestamp and options. The timestamp of 1234 is not what the application's signal
        // reports.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1234) << QVariantMap();
        bus.send(signal);
    }

    static QDBusMessage response(const QString& request, uint code, const QVariantMap& results)
    {
        QDBusMessage signal = QDBusMessage::createSignal(request, QLatin1String(GlobalShortcutPortal::requestInterface),
                                                         QStringLiteral("Response"));
        signal << code << results;
        return signal;
    }

private:
    static QString requestPath(const QString& sender, const QString& token)
    {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    }

    void answer(const QString& request, uint code, const QVariantMap& results)
    {
        const QDBusMessage signal = response(request, code, results);
        if (holdAnswers)
            held << signal;
        else
            m_bus.send(signal);
    }

    // The same connection owns the portal's service name, so signals sent here carry the sender
    // that the name resolves to.
    QDBusConnection m_bus;
};

} // namespace

class TestGlobalShortcutPortal : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakePortal> m_portal;
    std::optional<QDBusConnection> m_portalConnection;

    // Not part of init(), because one test needs a bus without a portal.
    void startPortal()
    {
        m_portalConnection = m_bus->connect();
        m_portal = std::make_unique<FakePortal>(*m_portalConnection);
        // SubPath makes the object answer for paths below the portal's as well, which is how a
        // Close call on a session's path reaches it.
        QVERIFY(m_portalConnection->registerVirtualObject(portalPath, m_portal.get(), QDBusConnection::SubPath));
        // The name is claimed last, so a caller who finds the service also finds the object behind
        // it.
        QVERIFY(m_portalConnection->registerService(QLatin1String(GlobalShortcutPortal::service)));
    }

    // A shortcut bound through the fake portal.
    std::unique_ptr<GlobalShortcut> boundShortcut()
    {
        auto shortcut = std::make_unique<GlobalShortcut>(m_bus->connect());
        QSignalSpy ready(shortcut.get(), &GlobalShortcut::bindingReady);
        // True means that the handshake has begun, not that the key is bound; bindingReady marks
        // its end. A refusal or a timeout of five seconds gives a null pointer, which callers must
        // check.
        if (!shortcut->setBinding(GlobalShortcut::defaultBinding()))
            return nullptr;
        if (!ready.wait(5000))
            return nullptr;
        return shortcut;
    }

private Q_SLOTS:
    // Each test and each data row gets a bus of its own, so no name or session is left over from
    // the one before.
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(m_bus->isRunning());
    }
    void cleanup()
    {
        // Taken down in the reverse order of their making: the object that uses the connection,
        // the connection, then the bus under both.
        m_portal.reset();
        m_portalConnection.reset();
        m_bus.reset();
    }

    void triggers_data()
    {
        QTest::addColumn<QKeySequence>("binding");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("default") << GlobalShortcut::defaultBinding() << "CTRL+ALT+space";
        // Meta is written as LOGO and comes after SHIFT; the letter is in lower case, while F12 in
        // the next row keeps its capital.
        QTest::newRow("letter") << QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_K) << "SHIFT+LOGO+k";
        QTest::newRow("function key") << QKeySequence(Qt::ALT | Qt::Key_F12) << "ALT+F12";
        // Without a name for the key the whole trigger is empty; CTRL alone is not returned.
        QTest::newRow("no name") << QKeySequence(Qt::CTRL | Qt::Key_Launch0) << "";
        QTest::newRow("empty") << QKeySequence() << "";
    }
    void triggers()
    {
        QFETCH(QKeySequence, binding);
        QFETCH(QString, trigger);
        QCOMPARE(GlobalShortcutPortal::triggerFor(binding), trigger);
    }

    void bindsThroughThePortalWithoutX11()
    {
        startPortal();
        auto shortcut = boundShortcut();
        QVERIFY(shortcut);
        QCOMPARE(shortcut->backend(), GlobalShortcut::Backend::portal);
        QVERIFY(shortcut->isActive());
        QCOMPARE(m_portal->bindings.size(), 1);
        const FakePortal::Binding& binding = m_portal->bindings.first();
        // The session in the binding must be the one from the CreateSession answer, which shows
        // that the second call used the result of the first.
        QCOMPARE(binding.session, m_portal->sessions.first());
        QCOMPARE(binding.shortcuts.size(), 1);
        QCOMPARE(binding.shortcuts.first().id, "quickCapture");
        QCOMPARE(binding.shortcuts.first().options.value("preferred_trigger").toString(), "CTRL+ALT+space");
        QVERIFY(!binding.shortcuts.first().options.value("description").toString().isEmpty());
    }

    void activationsCountOnlyFromThePortalForOurShortcut()
    {
        startPortal();
        auto shortcut = boundShortcut();
        QVERIFY(shortcut);
        QSignalSpy activated(shortcut.get(), &GlobalShortcut::activated);
        const QString session = m_portal->sessions.first();

        // Another peer on the bus sends the very same signal: not heard.
        FakePortal::emitActivated(m_bus->connect(), session, "quickCapture");
        // The portal, for another session or another shortcut: not ours.
        m_portal->activate("/org/freedesktop/portal/desktop/session/x/other", "quickCapture");
        // The right session alone is not enough; the shortcut id has to match too.
        m_portal->activate(session, "somethingElse");
        // The portal, for ours: heard once, with no X server time.
        m_portal->activate(session, "quickCapture");
        QTRY_COMPARE(activated.size(), 1);
        // The time is in X server terms, which a portal cannot supply, so 0 is reported although
        // the signal carried 1234.
        QCOMPARE(activated.first().first().toUInt(), 0u);
        // Everything sent before it has been delivered by now.
        QTest::qWait(50);
        QCOMPARE(activated.size(), 1);
    }

    void anAnswerFromAnotherPeerIsIgnored()
    {
        startPortal();
        // Holding back the answer to CreateSession keeps the request open, which leaves time for
        // the forged one to be sent.
        m_portal->holdAnswers = true;
        GlobalShortcut shortcut(m_bus->connect());
        QSignalSpy ready(&shortcut, &GlobalShortcut::bindingReady);
        QVERIFY(shortcut.setBinding(GlobalShortcut::defaultBinding()));
        QTRY_COMPARE(m_portal->held.size(), 1);
        // A rogue answers the request first, with a session of its own.
        QDBusConnection rogue = m_bus->connect();
        QDBusMessage forged = m_portal->held.first();
        // The forgery has the right path, a success code and a plausible session, so the sender is
        // what gives it away.
        forged = FakePortal::response(forged.path(), 0, {{"session_handle", "/rogue/session"}});
        rogue.send(forged);
        // Switched off before the release, so that the answer to the BindShortcuts call that
        // follows is sent and not held.
        m_portal->holdAnswers = false;
        m_portal->releaseHeld();
        QVERIFY(ready.wait(5000));
        QCOMPARE(m_portal->bindings.size(), 1);
        // Had the forged answer been accepted, the binding would name /rogue/session here.
        QCOMPARE(m_portal->bindings.first().session, m_portal->sessions.first());
    }

    void aRefusedBindingIsReported()
    {
        startPortal();
        m_portal->bindAnswer = 1; // the user cancelled the desktop's dialog
        GlobalShortcut shortcut(m_bus->connect());
        QSignalSpy failed(&shortcut, &GlobalShortcut::bindingFailed);
        // Still true although the binding will be refused: the refusal comes later, as a signal.
        QVERIFY(shortcut.setBinding(GlobalShortcut::defaultBinding()));
        QVERIFY(failed.wait(5000));
        QVERIFY(!shortcut.isActive());
        QVERIFY(!shortcut.errorString().isEmpty());
        // The signal carries the same text that errorString() returns afterwards.
        QCOMPARE(failed.first().first().toString(), shortcut.errorString());
    }

    void noPortalIsReported()
    {
        GlobalShortcut shortcut(m_bus->connect());
        // The backend does not depend on whether a portal is running; its absence shows up as a
        // failed binding, after setBinding() has returned true.
        QCOMPARE(shortcut.backend(), GlobalShortcut::Backend::portal);
        QSignalSpy failed(&shortcut, &GlobalShortcut::bindingFailed);
        QVERIFY(shortcut.setBinding(GlobalShortcut::defaultBinding()));
        QVERIFY(failed.wait(5000));
        QVERIFY(!shortcut.isActive());
    }

    void aKeyWithoutANameIsRefusedAtOnce()
    {
        startPortal();
        GlobalShortcut shortcut(m_bus->connect());
        // This is the key whose trigger is empty in triggers(). With nothing to ask the portal
        // for, the call itself returns false and no signal needs to be awaited.
        QVERIFY(!shortcut.setBinding(QKeySequence(Qt::CTRL | Qt::Key_Launch0)));
        QVERIFY(!shortcut.errorString().isEmpty());
    }

    void rebindingClosesTheOldSession()
    {
        startPortal();
        auto shortcut = boundShortcut();
        QVERIFY(shortcut);
        QSignalSpy ready(shortcut.get(), &GlobalShortcut::bindingReady);
        QVERIFY(shortcut->setBinding(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)));
        QVERIFY(ready.wait(5000));
        // Close is sent to the old session's path, and it may arrive after the new binding is
        // ready, hence the polling.
        QTRY_COMPARE(m_portal->closed, QStringList{m_portal->sessions.first()});
        QCOMPARE(m_portal->bindings.size(), 2);
        QCOMPARE(m_portal->bindings.last().session, m_portal->sessions.last());
        QCOMPARE(m_portal->bindings.last().shortcuts.first().options.value("preferred_trigger").toString(),
                 "CTRL+ALT+k");
        // The old session's activations are no longer ours.
        QSignalSpy activated(shortcut.get(), &GlobalShortcut::activated);
        // Both signals go out on one connection, which keeps their order, so the old session's
        // reaches the shortcut first.
        m_portal->activate(m_portal->sessions.first(), "quickCapture");
        m_portal->activate(m_portal->sessions.last(), "quickCapture");
        QTRY_COMPARE(activated.size(), 1);
    }
};

QTEST_MAIN(TestGlobalShortcutPortal)
#include "tst_global_shortcut_portal.moc"
