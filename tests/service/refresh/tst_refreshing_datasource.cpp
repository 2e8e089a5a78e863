/*
 * Checks the data source that attaching a refresher installs as the shared one, with a client
 * whose fetches stay open until the test answers them. A test attaches, calls through
 * sharedDataSource(), answers the held fetch and then compares the client's record of calls with
 * the published snapshot and the log. Changes pass to the client and lead to a forced run, whether
 * they succeed or fail, and a fetch joins the refresher's own publishing. A session must be stored
 * before attach() if the test wants a launch run. The last test destroys the refresher and keeps
 * using the source.
 */
#include "Brindlewick/service/refresh/RefreshingDataSource.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "RefresherTestBase.h"
#include "platform/ActivationObserver.h"
#include "platform/WakeObserver.h"
#include "support/EventSettling.h"
#include "support/FixtureTime.h"
#include "support/TestSandbox.h"

#include <QTest>

using namespace platform;

namespace {

const Instant morning = workdayMorning;

using Change = std::function<QCoro::Task<>(BWDataSource&)>;

// Builds an approval in which only the id varies, because the client's record of a call, such as
// "approve r1", is what the tests compare.
BWApproval approval(const QString& id)
{
    return BWApproval{id, QStringLiteral("Title"), std::nullopt, QStringLiteral("agent-review"), std::nullopt};
}

} // namespace

// QFETCH and addColumn carry values in a QVariant, which needs the function type registered as a
// metatype. The macro specialises a Qt template, so it has to stand at global scope, after the
// unnamed namespace closes.
Q_DECLARE_METATYPE(Change)

// The data source the views use: changes go to the client and are followed by
// a forced refresh, snapshots come through the refresher.
class TestRefreshingDataSource : public RefresherTestBase {
    Q_OBJECT

    std::shared_ptr<PromisedDataSource> m_source;
    // Starts empty in each test. With no session in it attach() starts no launch run, so the first
    // fetch counted is the one the test asks for.
    std::shared_ptr<BWMemorySessionStore> m_store;

    // Left to each test instead of init(), because whether a launch run starts depends on what
    // m_store holds at this moment. No api or bridge is given, so session changes play no part
    // here.
    void attach()
    {
        SnapshotRefresher::Attachment parts;
        parts.client = m_source;
        parts.store = m_store;
        parts.wakeObserver = m_wake.get();
        parts.activationObserver = m_activation.get();
        m_refresher->attach(parts);
    }

    QString line(const QString& reason, const BWSnapshot& snapshot) const
    {
        return QStringLiteral("Snapshot (%1): %2").arg(reason, SnapshotRefresher::summary(snapshot));
    }

private Q_SLOTS:
    // The hour-long interval keeps the timer from firing within a test; a tick would add a fetch
    // and upset the exact counts.
    void init()
    {
        m_source = std::make_shared<PromisedDataSource>();
        m_source->answersChangesAtOnce = true;
        m_store = std::make_shared<BWMemorySessionStore>();
        SnapshotRefresher::Timing timing;
        timing.interval = std::chrono::hours(1);
        setUpRefresher(std::make_shared<FixedClock>(morning), timing);
    }

    // The refresher goes first, so that ending a leftover fetch cannot lead it into another run.
    // Each fetch still held is then ended with a cancellation, which lets the coroutine waiting on
    // it finish, and the last step runs what that queued.
    void cleanup()
    {
        tearDownRefresher();
        while (m_source->waiting() > 0)
            m_source->failFetch(std::make_exception_ptr(BWCancelledError()));
        settlePostedEvents();
    }

    void everyChangeIsFollowedByAForcedRefresh_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("offline");
        const QList<std::tuple<const char*, Change, QString>> changes{
            {"complete", [](BWDataSource& source) { return source.setTaskCompleted(QStringLiteral("t1"), true); },
             QStringLiteral("complete t1 true")},
            {"reopen", [](BWDataSource& source) { return source.setTaskCompleted(QStringLiteral("t1"), false); },
             QStringLiteral("complete t1 false")},
            {"approve", [](BWDataSource& source) { return source.approve(approval(QStringLiteral("r1"))); },
             QStringLiteral("approve r1")},
            {"reject", [](BWDataSource& source) { return source.reject(approval(QStringLiteral("r2"))); },
             QStringLiteral("reject r2")},
            {"capture", [](BWDataSource& source) { return source.captureText(QStringLiteral("buy milk")); },
             QStringLiteral("capture buy milk")},
        };
        // Each of the five changes gives two rows, one answered with success and one with an
        // offline error, so ten rows in all. The recorded text is the same in both, since a
        // failing change still reaches the client.
        for (const auto& [name, change, recorded] : changes) {
            QTest::addRow("%s", name) << change << recorded << false;
            QTest::addRow("%s offline", name) << change << recorded << true;
        }
    }

    // The store is empty, so fetch 1 is the explicit request and fetch 2 can come only from the
    // change. The failed first run puts a hold in place, which an unforced request would not get
    // past; reaching two fetches therefore proves that the change forced its refresh.
    void everyChangeIsFollowedByAForcedRefresh()
    {
        QFETCH(Change, change);
        QFETCH(QString, recorded);
        QFETCH(bool, offline);
        attach();
        // Held back after an offline failure: only a forced refresh can run now.
        m_refresher->refreshNow(RefreshReason::request);
        m_source->failFetch(BWDataError::offline());
        QTRY_VERIFY(!m_refresher->isRunning());
        QVERIFY(m_refresher->notBefore() > m_clock->now());
        if (offline)
            m_source->changeError = BWDataError::offline();

        const auto result = inBackground(change(*sharedDataSource()));
        QTRY_VERIFY(result->done);
        QCOMPARE(m_source->changes(), QStringList{recorded});
        if (offline)
            QCOMPARE(result->dataError(), std::optional(BWDataError::offline()));
        else
            QVERIFY_OK(result->outcome);

        // Expected in the offline rows too: a change that failed for the caller is still followed
        // by a fetch, so the day shown comes from the service again.
        QTRY_COMPARE(m_source->fetches, 2);
        const BWSnapshot day = sampleSnapshot(100);
        m_source->succeedFetch(day);
        QTRY_VERIFY(!m_refresher->isRunning());
        // The reason logged is "mutation" for all five changes, text capture included.
        QCOMPARE(m_log->texts().last(), line(QStringLiteral("mutation"), day));
        QCOMPARE(currentSnapshot(), day);
    }

    void approveAndRejectDuringARunGiveOneRerun()
    {
        // A stored session makes attach() start the launch run, which stays open and gives the two
        // changes a run to overlap with.
        m_store->save(
            BWSession{QStringLiteral("token"), {}, {}, QStringLiteral("user-a"), morning, BWSession::Origin::web});
        attach();
        QCOMPARE(m_source->fetches, 1);
        BWDataSource* source = sharedDataSource();
        const auto approved = inBackground(source->approve(approval(QStringLiteral("r1"))));
        const auto rejected = inBackground(source->reject(approval(QStringLiteral("r2"))));
        QTRY_VERIFY(approved->ok() && rejected->ok());
        // Both changes have finished by now, but the launch fetch is still held. Their forced
        // requests can therefore only be noted for later, which is what this flag shows.
        QTRY_VERIFY(m_refresher->rerunRequested());

        const BWSnapshot first = sampleSnapshot(100, 3);
        m_source->succeedFetch(first);
        QTRY_COMPARE(m_source->fetches, 2);
        const BWSnapshot second = sampleSnapshot(200, 1);
        m_source->succeedFetch(second);
        QTRY_VERIFY(!m_refresher->isRunning());
        // Anything still queued gets its chance to run before the count is checked again. A second
        // rerun, one for each change, would show up here as a third fetch.
        settlePostedEvents();
        QCOMPARE(m_source->fetches, 2);
        QCOMPARE(m_log->texts(),
                 (QStringList{line(QStringLiteral("launch"), first), line(QStringLiteral("rerun"), second)}));
    }

    // The caller gets the same day that is published, and one reload of the widgets goes with it.
    // The fetch is counted straight after the call, before any events run, so it starts inside the
    // call.
    void snapshotsComeThroughTheRefresher()
    {
        attach();
        const auto fetched = inBackground(sharedDataSource()->fetchSnapshot());
        QCOMPARE(m_source->fetches, 1);
        const BWSnapshot day = sampleSnapshot(100);
        m_source->succeedFetch(day);
        QTRY_VERIFY(fetched->done);
        QCOMPARE(fetched->value, std::optional(day));
        QCOMPARE(currentSnapshot(), day);
        QCOMPARE(m_widgets->reloads, 1);
        QCOMPARE(m_log->texts(), QStringList{line(QStringLiteral("request"), day)});

        // Signed out is the one failure a caller hears of.
        const auto refused = inBackground(sharedDataSource()->fetchSnapshot());
        m_source->failFetch(BWDataError::signedOut());
        QTRY_VERIFY(refused->done);
        QVERIFY(refused->failedWith(BWDataError::signedOut()));
    }

    // The pointer is taken while the refresher exists and used after it is gone. The source then
    // falls back to the client: the caller still gets its day, but the current snapshot stays the
    // placeholder and no widget reload happens.
    void withoutTheRefresherNothingIsPublishedOrRefreshed()
    {
        attach();
        BWDataSource* source = sharedDataSource();
        m_refresher.reset();

        const auto fetched = inBackground(source->fetchSnapshot());
        QCOMPARE(m_source->fetches, 1);
        const BWSnapshot day = sampleSnapshot(100);
        m_source->succeedFetch(day);
        QTRY_VERIFY(fetched->done);
        QCOMPARE(fetched->value, std::optional(day));
        QCOMPARE(currentSnapshot(), placeholderSnapshot());
        QCOMPARE(m_widgets->reloads, 0);

        // The client's error still reaches the caller unchanged. The fetch count stays at 1 even
        // after queued events have run, since there is no refresher left to force a run on.
        m_source->changeError = BWDataError::server(404);
        const auto changed = inBackground(source->setTaskCompleted(QStringLiteral("t1"), true));
        QTRY_VERIFY(changed->done);
        QCOMPARE(changed->dataError(), std::optional(BWDataError::server(404)));
        QCOMPARE(m_source->changes(), QStringList{QStringLiteral("complete t1 true")});
        settlePostedEvents();
        QCOMPARE(m_source->fetches, 1);
    }
};

QTEST_GUILESS_MAIN(TestRefreshingDataSource)
#include "tst_refreshing_datasource.moc"
