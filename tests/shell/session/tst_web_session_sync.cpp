// The sync's schedule and actions against a page that answers what the test
// says: one sync for a burst of requests, the newest request wins, syncNow
// joins the running sync, the timer's jitter, the actions on the store, a
// script that never answers, a sync destroyed while it waits on a script, a
// write-back kept out of a running read, and a keyring that refuses the
// session.

#include "Brindlewick/shell/session/WebSessionSync.h"
#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "Brindlewick/store/SharedSessionStore.h"
#include "platform/LibsecretStore.h"
#include "platform/UserDefaults.h"
#include "support/PrivateBus.h"
#include "support/TestSandbox.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>
#include <QThread>

#include <atomic>

using namespace std::chrono_literals;
using platform::Instant;

namespace {

// init() stores this as the app's address, and a page counts as the app only while its URL has
// this origin, port included.
const QString origin = QStringLiteral("http://127.0.0.1:8787");

// Answers each script with the next queued answer, or holds it when told.
class FakePage : public SessionPage {
    Q_OBJECT
public:
    QUrl pageURL = QUrl(origin + QStringLiteral("/inbox"));
    bool loading = false;
    // While set, evaluate() parks the callback in held and the caller stays suspended until the
    // test calls it, the time-out ends the wait or the sync is destroyed.
    bool holdAnswers = false;
    // Signed out by default, so a sync that is allowed to run clears whatever the store holds.
    // Tests that expect no sync use this to notice one.
    QVariantMap readAnswer{{"state", "none"}};
    // "ok" is the answer that confirms a write-back; the tests replace it to have one turned down.
    QVariant writeAnswer = QStringLiteral("ok");
    // Every script handed to evaluate(), in order, including those whose answer is held back.
    QStringList scripts;
    QList<std::function<void(const QVariant&)>> held;
    QStringList seeds;

    QUrl url() const override { return pageURL; }
    bool isLoading() const override { return loading; }
    // Records the script first, so a test can count it even when no answer follows.
    void evaluate(const QString& script, std::function<void(const QVariant&)> done) override
    {
        scripts.append(script);
        if (holdAnswers) {
            held.append(std::move(done));
            return;
        }
        // A script that is not exactly the read script is taken for a write-back. The value is
        // fixed now, so changing readAnswer later does not alter an answer already on its way.
        const QVariant value = script == SessionPageScripts::readScript() ? QVariant(readAnswer) : writeAnswer;
        // Queued, so the callback never runs inside evaluate() and the caller has to cope with an
        // answer that arrives later. With the page as context, the call is dropped if the page is
        // destroyed first.
        QMetaObject::invokeMethod(
            this,
            [done, value] {
                // The script's result arrives wrapped, with "ok" telling that it ran and "value"
                // holding what it returned. Answers given by hand through held must have the same
                // shape.
                done(QVariantMap{{"ok", true}, {"value", value}});
            },
            Qt::QueuedConnection);
    }
    void addDocumentStartScript(const QString&, const QString& source) override { seeds.append(source); }

    int reads() const { return int(scripts.count(SessionPageScripts::readScript())); }
    // The state changes before the signal goes out, so a slot that asks isLoading() sees the new
    // value. go() keeps the same order for the URL.
    void setLoading(bool on)
    {
        loading = on;
        Q_EMIT loadingChanged(on);
    }
    void go(const QString& path)
    {
        pageURL = QUrl(origin + path);
        Q_EMIT urlChanged(pageURL);
    }
};

// The refresh token is the same as in signedIn(), so a stored session and a page session differ
// only in what a test passes in. The time is in seconds.
BWSession session(QString access, std::optional<QString> user, double updatedAt, BWSession::Origin from)
{
    BWSession s;
    s.accessToken = std::move(access);
    s.refreshToken = QStringLiteral("refresh");
    s.userID = std::move(user);
    s.updatedAt = Instant::fromSecondsSince1970(updatedAt);
    s.origin = from;
    return s;
}

// Builds the page's answer to a read. The time is in milliseconds, so 5 here is older than a
// stored session's 1, which means 1000 ms.
QVariantMap signedIn(QString access, QString user, double updatedAtMs)
{
    return {{"state", "ok"}, {"access", access}, {"refresh", "refresh"}, {"userId", user}, {"updatedAt", updatedAtMs}};
}

// A Secret Service that is there and refuses every call, under the
// service's own name and path. It answers from a thread of its own, since
// the keyring's client waits for each answer on the main thread.
class RefusingSecretService : public QDBusVirtualObject {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.secrets");
    static inline const QString path = QStringLiteral("/org/freedesktop/secrets");

    // Atomic because the service's thread counts up while the main thread reads.
    std::atomic<int> calls = 0;

    // Returning true tells Qt the message has been dealt with, so the error sent here is the only
    // reply the caller gets.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        ++calls;
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("the keyring is locked")));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// Lets the event loop run what is due now, without waiting on any timer.
void settle()
{
    // One pass is not enough: a queued answer resumes a coroutine, which may post further events
    // that need a pass of their own.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestWebSessionSync : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    // The sync gets only a raw pointer to the page. Each test's sync is a local and is gone before
    // init() replaces the page.
    std::unique_ptr<FakePage> m_page;
    std::shared_ptr<BWMemorySessionStore> m_store;
    std::shared_ptr<platform::FixedClock> m_clock;
    // Set when the sync subscribes to page messages; calling it plays the part of a message from
    // the page.
    std::function<void()> m_messageHandler;
    // In milliseconds. The sync's jitter function reads it on each call, so it has to be set
    // before the timer is started.
    qint64 m_jitter = 0;
    // Sessions announced through onSessionChange, in order; an empty entry stands for a cleared
    // session.
    QList<std::optional<BWSession>> m_changes;

    // Does not call start(), so the triggers and the repeating timer stay idle unless a test
    // starts them. Without a store of its own the sync gets m_store.
    std::unique_ptr<WebSessionSync> make(std::chrono::milliseconds scriptTimeout = 10s,
                                         std::shared_ptr<BWSessionStore> store = nullptr)
    {
        WebSessionSync::Options options;
        options.clock = m_clock;
        options.scriptTimeout = scriptTimeout;
        options.jitter = [this] { return m_jitter; };
        options.subscribeToMessages = [this](std::function<void()> handler) { m_messageHandler = std::move(handler); };
        auto sync = std::make_unique<WebSessionSync>(m_page.get(), store ? store : m_store, options);
        sync->onSessionChange = [this](std::optional<BWSession> s) { m_changes.append(std::move(s)); };
        return sync;
    }

    // Runs the pending request now, as if its delay had passed.
    static void fire(WebSessionSync& sync)
    {
        // Restarting the timer would hide a request that was never made, so check that one is
        // pending first.
        QVERIFY(sync.pendingRequest()->isActive());
        // This overwrites the timer's interval with 0, so a test that wants to compare the delay
        // must do it before calling fire(). Afterwards the request has only been fired; the sync
        // it starts may still be running.
        sync.pendingRequest()->start(0ms);
        QTRY_VERIFY(!sync.pendingRequest()->isActive());
    }

    // Keeps the event loop running while it waits, which the queued answers need. A time-out marks
    // the test as failed but returns only from this helper.
    static void await(const std::shared_ptr<SharedOutcome<Done>>& outcome) { QTRY_VERIFY(outcome->isFinished()); }

    // Sets `ended` once the write-back has returned to its caller.
    static QCoro::Task<> pushAndMark(WebSessionSync* sync, BWSession session, bool* ended)
    {
        // The session is taken by value because the coroutine outlives the expression that started
        // it. `ended` must stay valid until the coroutine finishes.
        co_await sync->pushToWeb(std::move(session));
        *ended = true;
    }

    // Sets `ended` once a waiter of the sync has been resumed.
    static QCoro::Task<> markWhenDone(std::shared_ptr<SharedOutcome<Done>> outcome, bool* ended)
    {
        // Holding the shared outcome by value keeps it alive after the sync is destroyed, which is
        // the very case this is used for.
        co_await outcome->wait();
        *ended = true;
    }

private Q_SLOTS:
    // Runs before every test row, so no stored session, script or announcement carries over. The
    // old handler is dropped too, since it came from a sync that no longer exists.
    void init()
    {
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), origin);
        m_page = std::make_unique<FakePage>();
        m_store = std::make_shared<BWMemorySessionStore>();
        // Later than every updatedAt used in these tests, so a session stamped by this clock can
        // be told from one that kept its old time.
        m_clock = std::make_shared<platform::FixedClock>(Instant::fromSecondsSince1970(1'800'000'000));
        m_messageHandler = nullptr;
        m_jitter = 0;
        m_changes.clear();
    }

    // All triggers share one pending timer, and each request restarts it with its own delay.
    void burstOfRequestsGivesOneSyncAfterTheLast()
    {
        auto sync = make();
        sync->start();
        m_page->go(QStringLiteral("/tasks")); // 1.5 s
        m_page->setLoading(true);
        m_page->setLoading(false); // 0.5 s
        // Calling an empty std::function would throw, so make sure the subscription took place.
        QVERIFY(m_messageHandler);
        m_messageHandler(); // 1.0 s: the newest wins
        // 1000 ms is neither the shortest nor the longest of the delays 1500, 500 and 1000, so
        // only the rule that the last request wins gives this result.
        QCOMPARE(sync->pendingRequest()->interval(), 1000);
        QCOMPARE(m_page->reads(), 0);
        fire(*sync);
        QTRY_VERIFY(!sync->isSyncing());
        QCOMPARE(m_page->reads(), 1);
        // Gives a replaced request the chance to show up as a second read.
        settle();
        QCOMPARE(m_page->reads(), 1);
    }

    void eachTriggerItsDelay_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<int>("delay");
        QTest::newRow("load ended") << 0 << 500;
        QTest::newRow("url changed") << 1 << 1500;
        QTest::newRow("page message") << 2 << 1000;
    }
    void eachTriggerItsDelay()
    {
        QFETCH(int, trigger);
        QFETCH(int, delay);
        auto sync = make();
        sync->start();
        // For the last two triggers the page is still loading when they fire, and the request is
        // scheduled all the same. Loading is checked when the sync runs.
        m_page->setLoading(true);
        QVERIFY(!sync->pendingRequest()->isActive()); // starting a load asks for nothing
        if (trigger == 0)
            m_page->setLoading(false);
        else if (trigger == 1)
            m_page->go(QStringLiteral("/chat"));
        else
            m_messageHandler();
        QCOMPARE(sync->pendingRequest()->interval(), delay);
    }

    // The interval is 180 000 ms plus the jitter, which is limited to 20 000 ms either way: a
    // jitter of 90 000 gives 200 000 and not 270 000.
    void timerRunsEvery180sWithinTolerance_data()
    {
        QTest::addColumn<qint64>("jitter");
        QTest::addColumn<int>("interval");
        QTest::newRow("none") << qint64(0) << 180000;
        QTest::newRow("early") << qint64(-20000) << 160000;
        QTest::newRow("late") << qint64(20000) << 200000;
        QTest::newRow("clamped") << qint64(90000) << 200000;
    }
    void timerRunsEvery180sWithinTolerance()
    {
        QFETCH(qint64, jitter);
        QFETCH(int, interval);
        m_jitter = jitter;
        auto sync = make();
        QVERIFY(!sync->repeatingTimer()->isActive());
        sync->start();
        QCOMPARE(sync->repeatingTimer()->interval(), interval);
        QVERIFY(!sync->pendingRequest()->isActive()); // no sync at start
        // Makes the first tick due at once, and also sets the interval to 0. Finding the full
        // interval again below therefore proves that the tick armed the timer anew.
        sync->repeatingTimer()->start(0ms);
        QTRY_COMPARE(m_page->reads(), 1);
        QCOMPARE(sync->repeatingTimer()->interval(), interval); // and again
        QVERIFY(sync->repeatingTimer()->isActive());
    }

    // Leaves options.jitter alone, so the built-in one is used; make() would replace it with the
    // fixed m_jitter. Since the values are drawn anew, 50 of them are checked against 180 000 plus
    // or minus 20 000.
    void defaultJitterStaysWithinTolerance()
    {
        WebSessionSync::Options options;
        options.clock = m_clock;
        options.subscribeToMessages = [](auto) {};
        WebSessionSync sync(m_page.get(), m_store, options);
        sync.start();
        for (int i = 0; i < 50; ++i) {
            const int interval = sync.repeatingTimer()->interval();
            QVERIFY2(interval >= 160000 && interval <= 200000, qPrintable(QString::number(interval)));
            // The interval is 0 until the tick sets a new one, so a value other than 0 means the
            // next draw is ready.
            sync.repeatingTimer()->start(0ms);
            QTRY_VERIFY(sync.repeatingTimer()->interval() != 0);
        }
    }

    // Both calls must return the same shared outcome, not merely an equal result, so every caller
    // waits for the one running sync.
    void syncNowJoinsTheRunningSync()
    {
        auto sync = make();
        m_page->holdAnswers = true;
        const auto first = sync->syncNow();
        QCOMPARE(sync->syncNow(), first);
        // A scheduled request while it runs is dropped, not queued.
        sync->scheduleSync(0ms);
        QTRY_VERIFY(!sync->pendingRequest()->isActive());
        QCOMPARE(m_page->scripts.size(), 1);
        // Answers the held read by hand, which lets the suspended sync finish.
        m_page->held.takeFirst()(QVariantMap{{"ok", true}, {"value", QVariantMap{{"state", "none"}}}});
        await(first);
        QVERIFY(!sync->isSyncing());
        // Had the scheduled request been queued behind the running sync, its read would appear
        // now.
        settle();
        QCOMPARE(m_page->scripts.size(), 1);
        m_page->holdAnswers = false;
        const auto second = sync->syncNow();
        QVERIFY(second != first);
        await(second); // no sync is left suspended in a script
    }

    // The page's silence must not pass for a sign-out: the 50 ms time-out ends the sync and the
    // stored session stays.
    void aScriptThatNeverAnswersEndsTheSync()
    {
        auto sync = make(50ms);
        m_store->save(session("native", "usr_a", 1, BWSession::Origin::native));
        m_page->holdAnswers = true;
        // ignoreMessage does more than hide the text: the test fails if the message is not logged.
        QTest::ignoreMessage(QtCriticalMsg, "Could not read the web session");
        const auto outcome = sync->syncNow();
        await(outcome);
        QCOMPARE(m_store->load()->accessToken, QStringLiteral("native"));
        QVERIFY(!sync->isSyncing());
    }

    void destroyedWhileWaitingOnAScriptReleasesItsWaiters_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::newRow("a read") << false;
        QTest::newRow("a write-back") << true;
    }
    void destroyedWhileWaitingOnAScriptReleasesItsWaiters()
    {
        QFETCH(bool, writing);
        m_store->save(session("renewed", "usr_a", 3, BWSession::Origin::native));
        m_page->holdAnswers = true;
        // A time-out far beyond the test: only the destruction ends the wait.
        auto sync = make(1h);
        bool ended = false;
        // Both paths suspend on a script, one writing and one reading, and each sets `ended` only
        // after being resumed.
        if (writing)
            pushAndMark(sync.get(), *m_store->load(), &ended);
        else
            markWhenDone(sync->syncNow(), &ended);
        // The sync must be inside the wait when it is destroyed, so wait until the page holds the
        // script's callback.
        QTRY_COMPARE(m_page->held.size(), 1);
        sync.reset();
        QTRY_VERIFY(ended);
        // The page answering after the sync is gone changes nothing.
        m_page->held.takeFirst()(QVariantMap{{"ok", true}, {"value", "ok"}});
        settle();
        // An "ok" taken as confirmation would have turned the origin into web.
        QCOMPARE(m_store->load()->origin, BWSession::Origin::native);
    }

    // The application's store, a memory store mirrored to the keyring, with a
    // Secret Service that refuses: the failure is reported, and the session
    // still serves this process and is announced.
    void aKeyringThatRefusesTheSessionIsReported()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        QThread serviceThread;
        RefusingSecretService secretService;
        // The service has its own connection to the private bus, apart from the one the keyring's
        // client opens.
        QDBusConnection serviceBus = bus.connect();
        // Registered before it moves, so that what the bus attaches to it
        // moves along.
        QVERIFY(serviceBus.registerVirtualObject(RefusingSecretService::path, &secretService,
                                                 QDBusConnection::SubPath));
        QVERIFY(serviceBus.registerService(RefusingSecretService::service));
        secretService.moveToThread(&serviceThread);
        serviceThread.start();
        // Declared after the thread and the service, so it runs before either is destroyed: the
        // thread has stopped by the time the object living in it goes away.
        const auto stopThread = qScopeGuard([&serviceThread] {
            serviceThread.quit();
            serviceThread.wait();
        });
        // The keyring's client takes the session bus on its first call.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

        platform::LibsecretStore secrets;
        auto keychain = std::make_shared<BWKeychain>(QStringLiteral("com.brindlewick.desktop.session"),
                                                     QStringLiteral("session"), QStringLiteral("test.group"), secrets);
        const std::shared_ptr<BWSessionStore> store = makeSessionStore(QStringLiteral("test.group"), keychain);
        m_page->readAnswer = signedIn(QStringLiteral("page-token"), QStringLiteral("usr_a"), 5);
        auto sync = make(10s, store);
        // The two messages belong together: the keyring's failure is logged as critical, and the
        // session is still reported as stored.
        QTest::ignoreMessage(QtCriticalMsg,
                             "Could not save the session to the Keychain: secret store operation failed");
        QTest::ignoreMessage(QtInfoMsg, "Session stored from the web app");
        await(sync->syncNow());
        // Shows that the refusal came from this service, and that the save did not fail before
        // reaching the bus.
        QVERIFY(secretService.calls > 0);
        // The keyring holds nothing, so the token found in the store on the next line can come
        // only from its memory side.
        QVERIFY(!keychain->load());
        QCOMPARE(store->load()->accessToken, QStringLiteral("page-token"));
        QCOMPARE(m_changes.size(), 1);
        serviceBus.unregisterObject(RefusingSecretService::path);
    }

    // Port 8788 differs from the app's 8787 and so makes another origin, although the host is the
    // same.
    void noSyncOffTheAppOrWhileLoading_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loading");
        QTest::newRow("loading") << origin + "/" << true;
        QTest::newRow("provider page") << QStringLiteral("https://accounts.example.com/signin") << false;
        QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:8788/") << false;
        QTest::newRow("no page yet") << QString() << false;
    }
    void noSyncOffTheAppOrWhileLoading()
    {
        QFETCH(QString, url);
        QFETCH(bool, loading);
        // Set directly and not through go() or setLoading(), so no signal is sent.
        m_page->pageURL = QUrl(url);
        m_page->loading = loading;
        // The page answers "signed out" by default, so a sync that wrongly ran would clear this
        // session and the check on the store would fail.
        m_store->save(session("native", "usr_a", 1, BWSession::Origin::native));
        auto sync = make();
        await(sync->syncNow());
        QCOMPARE(m_page->reads(), 0);
        QVERIFY(m_store->load());
        // A write-back is not held up by a load, only by another origin.
        sync->pushToWeb(session("n2", "usr_a", 2, BWSession::Origin::native));
        settle();
        // In the loading row the page is on the app's origin and gets the write-back. The other
        // three rows are off it and get no script at all.
        QCOMPARE(m_page->scripts.size(), loading ? 1 : 0);
    }

    void webSignOutClearsTheStore()
    {
        m_store->save(session("native", "usr_a", 1, BWSession::Origin::native));
        auto sync = make();
        QTest::ignoreMessage(QtInfoMsg, "Web app signed out; session cleared");
        await(sync->syncNow());
        QVERIFY(!m_store->load());
        // A single empty entry: the clearing is announced once.
        QCOMPARE(m_changes, QList<std::optional<BWSession>>{std::nullopt});
        // With nothing stored, nothing happens.
        await(sync->syncNow());
        QCOMPARE(m_changes.size(), 1);
    }

    // A save is announced only when the user changes. New tokens for the same user are stored
    // silently, while a stored session without a user id counts as a change.
    void savingTheWebSession_data()
    {
        QTest::addColumn<std::optional<QString>>("storedUser");
        QTest::addColumn<bool>("storedAtAll");
        QTest::addColumn<bool>("announced");
        QTest::newRow("nothing stored") << std::optional<QString>() << false << true;
        QTest::newRow("same user") << std::optional<QString>("usr_a") << true << false;
        QTest::newRow("other user") << std::optional<QString>("usr_b") << true << true;
        QTest::newRow("stored has no user") << std::optional<QString>() << true << true;
    }
    void savingTheWebSession()
    {
        QFETCH(std::optional<QString>, storedUser);
        QFETCH(bool, storedAtAll);
        QFETCH(bool, announced);
        // The stored access token differs from the page's and the origin is web, so the page's
        // session is saved in every row, though its 5 ms are older than the stored 1 s.
        if (storedAtAll)
            m_store->save(session("old", storedUser, 1, BWSession::Origin::web));
        m_page->readAnswer = signedIn(QStringLiteral("page-token"), QStringLiteral("usr_a"), 5);
        auto sync = make();
        // Expected only in the rows that announce, because an ignored message that never comes
        // fails the test.
        if (announced)
            QTest::ignoreMessage(QtInfoMsg, "Session stored from the web app");
        await(sync->syncNow());
        const BWSession saved = *m_store->load();
        QCOMPARE(saved.accessToken, QStringLiteral("page-token"));
        QCOMPARE(saved.origin, BWSession::Origin::web);
        // The stamp is the sync's clock, not the 5 ms the page reported.
        QCOMPARE(saved.updatedAt, m_clock->now());
        QCOMPARE(m_changes.size(), announced ? 1 : 0);
        if (announced)
            QVERIFY(m_changes.first() == saved);
    }

    // A page session with a token that could not sign a request is neither
    // stored nor taken as a sign-out: the store keeps what it had.
    void aPageTokenThatIsNotWellFormedDecidesNothing_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        // A CR LF inside a token would break out of a request header and begin a new one.
        QVariantMap lineBreak = signedIn(QStringLiteral("page\r\nX-Injected: 1"), QStringLiteral("usr_a"), 5);
        QVariantMap refreshLineBreak = signedIn(QStringLiteral("page-token"), QStringLiteral("usr_a"), 5);
        // The access token stays good here, so the refresh token has to be checked on its own.
        refreshLineBreak.insert(QStringLiteral("refresh"), QStringLiteral("r\nX: 1"));
        // 0xDC00 is the second half of a surrogate pair; without its first half the text is not
        // valid UTF-16.
        QVariantMap surrogate =
            signedIn(QStringLiteral("page") + QChar(0xdc00), QStringLiteral("usr_a"), 5);
        QTest::newRow("access token with CR LF") << lineBreak;
        QTest::newRow("refresh token with LF") << refreshLineBreak;
        QTest::newRow("unpaired surrogate") << surrogate;
    }
    void aPageTokenThatIsNotWellFormedDecidesNothing()
    {
        QFETCH(QVariantMap, answer);
        const BWSession before = session("old", "usr_a", 1, BWSession::Origin::web);
        m_store->save(before);
        m_page->readAnswer = answer;
        auto sync = make();
        await(sync->syncNow());
        QCOMPARE(m_store->load(), std::optional(before));
        // Keeping the store is not enough: an announcement would tell the application of a change
        // that did not happen.
        QVERIFY(m_changes.isEmpty());
    }

    void newerNativeSessionIsPushedAndConfirmed()
    {
        // 1 700 000 000.5 s is 1 700 000 000 500 ms, just 1 ms newer than the page's 499, which is
        // enough to push.
        const BWSession native = session("renewed", "usr_a", 1'700'000'000.5, BWSession::Origin::native);
        m_store->save(native);
        m_page->readAnswer = signedIn(QStringLiteral("older"), QStringLiteral("usr_a"), 1'700'000'000'499);
        auto sync = make();
        QTest::ignoreMessage(QtInfoMsg, "Refreshed session written back to the web app");
        await(sync->syncNow());
        // The read comes first and the write-back second.
        QCOMPARE(m_page->scripts.size(), 2);
        QCOMPARE(m_page->scripts.at(1),
                 SessionPageScripts::writeBackScript(QStringLiteral("renewed"), QStringLiteral("refresh"),
                                                     QStringLiteral("usr_a")));
        // Once the page says "ok", both sides hold the same tokens. The stored copy becomes a web
        // session with the clock's time, and the rest stays as it was.
        BWSession confirmed = native;
        confirmed.origin = BWSession::Origin::web;
        confirmed.updatedAt = m_clock->now();
        QVERIFY(*m_store->load() == confirmed);
        // The user is the same, so the confirmation is not announced.
        QVERIFY(m_changes.isEmpty());
    }

    // Only the text "ok" confirms a write-back. A refusal, another user on the page or an answer
    // of the wrong type all leave the store alone.
    void writeBackNotAcceptedChangesNothing_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("none") << QVariant("none");
        QTest::newRow("other user") << QVariant("other-user");
        QTest::newRow("not a text") << QVariant(1);
    }
    void writeBackNotAcceptedChangesNothing()
    {
        QFETCH(QVariant, answer);
        const BWSession native = session("renewed", "usr_a", 2, BWSession::Origin::native);
        m_store->save(native);
        m_page->writeAnswer = answer;
        auto sync = make();
        sync->pushToWeb(native);
        QTRY_COMPARE(m_page->scripts.size(), 1);
        settle();
        // The session keeps its native origin and its time, so a later sync can still decide to
        // push it.
        QVERIFY(*m_store->load() == native);
    }

    // A renewal's write-back waits for a sync suspended in its read, so the
    // page's older tokens are not stored over the renewed ones afterwards.
    void writeBackWaitsForTheRunningRead()
    {
        m_store->save(session("old", "usr_a", 1, BWSession::Origin::web));
        m_page->holdAnswers = true;
        auto sync = make();
        // Suspends in the read while the store still holds the old session; the renewed one is
        // saved only after that.
        const auto running = sync->syncNow();
        const BWSession renewed = session("renewed", "usr_a", 3, BWSession::Origin::native);
        m_store->save(renewed); // the client saves before it calls the hook
        sync->pushToWeb(renewed);
        settle();
        QCOMPARE(m_page->scripts.size(), 1); // only the read so far
        // The page still held the old tokens when it was read.
        m_page->holdAnswers = false;
        // The page reports 1 ms against the renewed session's 3000 ms, so the decision after the
        // read must see the session saved in the meantime.
        m_page->held.takeFirst()(QVariantMap{{"ok", true}, {"value", signedIn("old", "usr_a", 1)}});
        await(running);
        // A lower bound, as the resumed sync may push the renewed session itself before the
        // waiting write-back does.
        QTRY_VERIFY(m_page->scripts.size() >= 2);
        QTRY_COMPARE(m_store->load()->origin, BWSession::Origin::web);
        settle();
        // Web origin alone would also fit the page's old session being saved, so the token has to
        // be checked as well.
        QCOMPARE(m_store->load()->accessToken, QStringLiteral("renewed"));
        // Skips the first script, the read; the write-back may be any of those that follow.
        QVERIFY(m_page->scripts.mid(1).contains(SessionPageScripts::writeBackScript(
            QStringLiteral("renewed"), QStringLiteral("refresh"), QStringLiteral("usr_a"))));
    }

    void seedInstalledOnlyForANativeSession_data()
    {
        QTest::addColumn<int>("stored"); // 0 none, 1 web, 2 native
        QTest::addColumn<bool>("seeded");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("web") << 1 << false;
        QTest::newRow("native") << 2 << true;
    }
    // A web session came from the page, which has it already, so only a native one is worth
    // seeding.
    void seedInstalledOnlyForANativeSession()
    {
        QFETCH(int, stored);
        QFETCH(bool, seeded);
        if (stored)
            m_store->save(session("t", "usr_a", 1, stored == 1 ? BWSession::Origin::web : BWSession::Origin::native));
        auto sync = make();
        sync->start();
        // The second start() must not install the seed again, which is why a native session gives
        // exactly one.
        sync->start();
        QCOMPARE(m_page->seeds.size(), seeded ? 1 : 0);
    }
};

// FakePage and the test class declare Q_OBJECT in this source file, so the generated moc code is
// included right after the main function.
QTEST_GUILESS_MAIN(TestWebSessionSync)
#include "tst_web_session_sync.moc"
