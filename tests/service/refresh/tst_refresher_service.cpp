/*
 * Follows a refresh from its trigger to what the user sees: a launch, a request, a change or a new
 * session starts a run, the run fetches over HTTP, and the result becomes the current snapshot and
 * the snapshot file. Runs end on the event loop, so tests wait with the QTRY macros, mostly for a
 * log line of the form "Snapshot (reason): ...". The order in a test matters: put a session in the
 * store, attach, let the launch run end, then trigger and observe. init() builds a new service,
 * store and client for each test, and cleanup() waits for their requests to end.
 */
#include "../client/ClientTestSupport.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/refresh/RefreshingDataSource.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/store/BWSettingsKeys.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/store/SharedSessionStore.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "RefresherTestBase.h"
#include "platform/ActivationObserver.h"
#include "platform/InfoDictionary.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/WakeObserver.h"
#include "support/FixtureTime.h"
#include "support/TestSandbox.h"
#include "tools/fake-service/FakeService.h"

#include "support/MintedSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimeZone>

using namespace platform;
using bwfake::FakeService;
using bwfake::Script;

namespace {

// 2026-12-16 10:00 in Berlin.
const Instant morning = workdayMorning;

// Uses the service's own clock, which init() sets to the same morning as the client's fixed clock,
// so both sides judge the session by one time.
BWSession signIn(FakeService& fake, const QString& userID)
{
    return sessionFrom(fake.mintSession(userID), fake.now());
}

// Matches only the start of a line, so a test can pin the reason and the task count and leave the
// rest of the text open.
bool startsWith(const QStringList& lines, const QString& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(prefix); });
}

} // namespace

// The refresher and the refreshing data source with the real REST client
// against the fake service on 127.0.0.1.
class TestRefresherService : public RefresherTestBase {
    Q_OBJECT

    std::unique_ptr<FakeService> m_fake;
    // Shared by the test and the client: assigning its session is how a test signs a user in or
    // out.
    std::shared_ptr<CountingStore> m_store;
    std::shared_ptr<BrindlewickAPI> m_api;

    SnapshotRefresher::Attachment attachment(std::shared_ptr<SessionBridging> bridge = nullptr)
    {
        SnapshotRefresher::Attachment parts;
        // One client fills both roles. The observers further down are handed over as bare pointers
        // and stay owned by the base class.
        parts.client = m_api;
        parts.api = m_api;
        parts.bridge = std::move(bridge);
        parts.store = m_store;
        parts.wakeObserver = m_wake.get();
        parts.activationObserver = m_activation.get();
        return parts;
    }

    // Attaches with the first user signed in and waits for the launch run.
    void attachSignedIn()
    {
        // The session has to be stored before attaching, because attach() starts the launch run at
        // once, as the check after it confirms.
        m_store->session = signIn(*m_fake, QStringLiteral("user-1"));
        m_refresher->attach(attachment());
        QVERIFY(m_refresher->isRunning());
        QTRY_VERIFY(!m_refresher->isRunning());
        QVERIFY2(startsWith(m_log->texts(), QStringLiteral("Snapshot (launch): tasks 3 ")),
                 qPrintable(m_log->texts().join(u'\n')));
    }

private Q_SLOTS:
    void init()
    {
        bwfake::Fixture fixture = smallFixture();
        fixture.users.append(QJsonObject{{"id", "user-2"}, {"full_name", "Grace Hopper"}, {"display_name", "Grace"}});
        m_fake = std::make_unique<FakeService>(fixture);
        m_fake->setNow(morning);
        QVERIFY(m_fake->start());
        SnapshotRefresher::Timing timing;
        // An hour is far longer than a test lasts, so no periodic run interferes and each logged
        // run has a cause in the test.
        timing.interval = std::chrono::hours(1);
        setUpRefresher(std::make_shared<FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin"))), timing);
        m_store = std::make_shared<CountingStore>();
        m_api = std::make_shared<BrindlewickAPI>(m_fake->apiUrl(), makeURLSession(), m_store, std::nullopt, m_clock);
    }

    void cleanup()
    {
        // Fetched before the refresher is torn down. In the test that lets the refresher build its
        // own client, this is a different object from m_api and needs the same wait.
        std::shared_ptr<BrindlewickAPI> attached = m_refresher ? m_refresher->api() : nullptr;
        tearDownRefresher();
        // A request still held by a script would not finish, and the wait for open replies below
        // would time out.
        m_fake->releaseAll();
        // Every request of the test has ended and its reply is gone, so
        // nothing of it reaches the next test.
        for (const auto& api : {m_api, attached}) {
            if (api)
                QTRY_VERIFY(api->urlSession()->manager->findChildren<QNetworkReply*>().isEmpty());
        }
        // The clients go before the service they talk to.
        attached.reset();
        m_api.reset();
        m_fake.reset();
    }

    void blankCaptureFailsUnsentAndStillRefreshes()
    {
        attachSignedIn();
        // Forgets the requests and log lines of the launch run, so the counts below belong to this
        // capture alone.
        m_fake->clearRequests();
        m_log->clear();
        const auto result = inBackground(sharedDataSource()->captureText(QStringLiteral(" \n\t ")));
        QTRY_VERIFY(result->done);
        QCOMPARE(result->dataError(), std::optional(BWDataError::server(400)));
        QTRY_VERIFY2(startsWith(m_log->texts(), QStringLiteral("Snapshot (mutation): tasks 3 ")),
                     qPrintable(m_log->texts().join(u'\n')));
        QCOMPARE(m_fake->requestCount("POST", QStringLiteral("captures")), 0);
        // The failed capture sent no POST, yet exactly one dashboard request followed: the refresh
        // after a change does not depend on the change succeeding.
        QCOMPARE(m_fake->requestCount("GET", QStringLiteral("tasks/dashboard")), 1);
    }

    void taskDoneWhileUnreachableFailsOfflineAndStillRefreshes()
    {
        attachSignedIn();
        // Stopped only after the launch run, so a day with three tasks is already shown when the
        // connection goes.
        m_fake->stop();
        m_log->clear();
        const auto result = inBackground(sharedDataSource()->setTaskCompleted(QStringLiteral("t1"), true));
        QTRY_VERIFY(result->done);
        QCOMPARE(result->dataError(), std::optional(BWDataError::offline()));
        // The client still answers the parts it keeps cached, so the run
        // either fails offline or lays those over the day already shown.
        QTRY_VERIFY2(startsWith(m_log->texts(), QStringLiteral("Snapshot (mutation)")),
                     qPrintable(m_log->texts().join(u'\n')));
        // Whichever way the run ends, the day on screen keeps its three tasks and is not emptied.
        QCOMPARE(currentSnapshot().tasksToday.size(), 3);
    }

    void changeIsMadeAndTheRefreshedDayShowsIt()
    {
        attachSignedIn();
        QVERIFY(!currentSnapshot().tasksToday.at(0).isCompleted);
        // Remembered by id, because the refreshed snapshot is a new list in which the task may
        // stand elsewhere.
        const QString id = currentSnapshot().tasksToday.at(0).id;
        const auto result = inBackground(sharedDataSource()->setTaskCompleted(id, true));
        QTRY_VERIFY(result->done);
        QVERIFY_OK(result->outcome);
        QTRY_VERIFY(startsWith(m_log->texts(), QStringLiteral("Snapshot (mutation): tasks 3 (done 1)")));
        // Kept in one local list, so that begin() and end() below belong to the same container.
        const QList<BWTask> tasks = currentSnapshot().tasksToday;
        QVERIFY(std::any_of(tasks.begin(), tasks.end(),
                            [&](const BWTask& task) { return task.id == id && task.isCompleted; }));
    }

    // The first user's day is on its way when the web app switches to
    // another user whose profile cannot be read: nothing of the first user's
    // day may be shown to the second, neither the day in flight nor what the
    // client kept of the earlier one.
    void anotherUserNeverSeesThePreviousDay()
    {
        auto bridge = std::make_shared<FakeBridge>();
        m_store->session = signIn(*m_fake, QStringLiteral("user-1"));
        m_refresher->attach(attachment(bridge));
        QTRY_VERIFY(!m_refresher->isRunning());
        QCOMPARE(currentSnapshot().userFirstName, std::optional(QStringLiteral("Ada")));

        QObject context;
        // Observation starts after the launch run, so the list holds only the snapshots posted
        // from here on.
        QList<BWSnapshot> posted;
        NotificationCenter::defaultCenter().observe(
            BWSnapshotDidChange, &context, [&](const QVariant& object) { posted.append(object.value<BWSnapshot>()); });
        m_fake->clearRequests();
        // Only the first dashboard request is held; the one made by the rerun is answered
        // normally.
        m_fake->script("GET", QStringLiteral("tasks/dashboard"), Script{.hold = true, .times = 1});
        m_refresher->refreshNow(RefreshReason::request);
        // Makes sure the first user's request has reached the service before the switch. Otherwise
        // the test could pass without any day in flight.
        QTRY_COMPARE(m_fake->heldCount(), 1);

        // What the bridge does when the web app now holds the second user.
        const BWSession other = signIn(*m_fake, QStringLiteral("user-2"));
        // The store is changed before the bridge reports it, so code reached through the callback
        // already finds the second user.
        m_store->session = other;
        // With the profile failing, a first name could only come from what was kept of the first
        // user. Its absence below is therefore the proof that nothing was carried over.
        m_fake->script("GET", QStringLiteral("profile"), Script{.status = 500});
        bridge->onSessionChange(other);
        m_fake->releaseAll();

        QTRY_VERIFY2(startsWith(m_log->texts(), QStringLiteral("Snapshot (rerun): ")),
                     qPrintable(m_log->texts().join(u'\n')));
        QTRY_VERIFY(!m_refresher->isRunning());
        // A single post means that the interrupted run published nothing and only the rerun did.
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().userFirstName, std::nullopt);
        QCOMPARE(currentSnapshot().userFirstName, std::nullopt);
        // The file is compared as well, since a leftover of the first user there would outlive
        // this run.
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(currentSnapshot()));
        QVERIFY(!startsWith(m_log->texts(), QStringLiteral("Snapshot (request)")));
    }

    void signOutFromTheWebAppClearsTheDay()
    {
        auto bridge = std::make_shared<FakeBridge>();
        m_store->session = signIn(*m_fake, QStringLiteral("user-1"));
        m_refresher->attach(attachment(bridge));
        QTRY_VERIFY(!m_refresher->isRunning());
        QVERIFY(!currentSnapshot().isNeverSynced());
        // The launch run may have reloaded the widgets already, so the check below counts from
        // here.
        const int reloads = m_widgets->reloads;

        m_store->session.reset();
        bridge->onSessionChange(std::nullopt);
        // Checked without waiting: the snapshot, the file and the widgets are all dealt with
        // before the callback returns.
        QCOMPARE(currentSnapshot(), placeholderSnapshot());
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(placeholderSnapshot()));
        QCOMPARE(m_widgets->reloads, reloads + 1);
        // The copy inside the client must go as well, or a later answer could still draw on the
        // signed-out user's day.
        QVERIFY(!m_api->lastSnapshot());

        // A view asking for the day now hears that the user is signed out.
        const auto fetched = inBackground(sharedDataSource()->fetchSnapshot());
        QTRY_VERIFY(fetched->done);
        QVERIFY(fetched->failedWith(BWDataError::signedOut()));
        QTRY_VERIFY(m_log->texts().contains(QStringLiteral("Snapshot (request): signed out")));
    }

    // What the application calls: the client on the shared store, the
    // configured URL and the snapshot file, and the bridge made for the store.
    void applicationAttachBuildsTheClient()
    {
        QVariantMap info = InfoDictionary::builtIn();
        info.remove(InfoKey::keychainAccessGroup); // memory store: no secret service needed
        InfoDictionary::setMainForTesting(info);
        // This form of attach() receives nothing but a bridge factory, so the address, the last
        // day and the session have to be in their shared places before it is called.
        UserDefaults::standard().setValue(BWSettingsKey::appURL, m_fake->baseUrl().toString());
        BWSnapshot lastDay = placeholderSnapshot();
        // One hour older than the fixed clock, so the saved day can be told from the one the
        // launch run fetches, whose time is exactly morning.
        lastDay.fetchedAt = morning.addingSeconds(-3600);
        lastDay.userFirstName = QStringLiteral("Ada");
        saveSnapshot(lastDay);
        sharedSessionStore()->save(signIn(*m_fake, QStringLiteral("user-1")));

        std::shared_ptr<BWSessionStore> bridgedStore;
        auto bridge = std::make_shared<FakeBridge>();
        int bridgesMade = 0;
        m_refresher->attach([&](std::shared_ptr<BWSessionStore> store) {
            ++bridgesMade;
            bridgedStore = store;
            return bridge;
        });
        const std::shared_ptr<BrindlewickAPI> api = m_refresher->api();
        QVERIFY(api);
        QCOMPARE(bridgesMade, 1);
        QCOMPARE(bridgedStore, sharedSessionStore());
        QCOMPARE(api->store(), sharedSessionStore());
        QCOMPARE(api->baseURL(), m_fake->apiUrl());
        // The cast gives both sides of the comparison the same pointer type, which QCOMPARE needs
        // here.
        QCOMPARE(api->clock(), std::static_pointer_cast<Clock>(m_clock));
        // Read before the event loop has turned again, so this is still the day loaded from the
        // file and not the result of the launch run.
        QCOMPARE(api->lastSnapshot(), std::optional(lastDay));
        QVERIFY(api->allowsTokenRefresh());
        QVERIFY(api->sessionSync());
        QVERIFY(api->onSessionRefreshed());
        QCOMPARE(bridge->starts, 1);
        // The cast gives null for any other kind of data source, so the check after it must
        // precede the use of its api member.
        auto* dataSource = dynamic_cast<RefreshingDataSource*>(sharedDataSource());
        QVERIFY(dataSource);
        QCOMPARE(dataSource->api, std::static_pointer_cast<BWDataSource>(api));

        QTRY_VERIFY(!m_refresher->isRunning());
        QVERIFY2(startsWith(m_log->texts(), QStringLiteral("Snapshot (launch): tasks 3 (done 0), overdue 0")),
                 qPrintable(m_log->texts().join(u'\n')));
        QCOMPARE(currentSnapshot().fetchedAt, morning);

        // Attaching a second time changes nothing: the factory is not called, so the count stays
        // at 1, and the client remains the same object.
        m_refresher->attach([&](std::shared_ptr<BWSessionStore>) {
            ++bridgesMade;
            return bridge;
        });
        QCOMPARE(bridgesMade, 1);
        QCOMPARE(m_refresher->api(), api);
        InfoDictionary::resetForTesting();
    }
};

QTEST_GUILESS_MAIN(TestRefresherService)
#include "tst_refresher_service.moc"
