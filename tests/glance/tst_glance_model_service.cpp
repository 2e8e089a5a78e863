/*
 * Runs TodayGlanceModel against a fake service over real HTTP, together with the snapshot
 * refresher and the REST client. A user action travels from the model through the shared data
 * source to the service; the refresher then fetches a new day and announces it, and the observer
 * set up in makeModel applies it to the model. Tests call attach first and makeModel second,
 * because the model starts from the snapshot that is current at that moment. Requests take real
 * time and are awaited with QTRY macros, while undo windows and messages still run on the manual
 * scheduler.
 */
#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "GlanceTestSupport.h"
#include "platform/NotificationCenter.h"
#include "service/client/ClientTestSupport.h"
#include "service/refresh/RefresherTestBase.h"
#include "support/MintedSession.h"
#include "tools/fake-service/FakeService.h"

#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace std::chrono_literals;
using bwfake::FakeService;
using bwfake::Script;
using platform::Instant;
using ApprovalState = TodayGlanceModel::ApprovalState;
using CaptureState = TodayGlanceModel::CaptureState;

namespace {

// 2026-12-16 10:00 in Berlin: the shipped fixture's morning.
const Instant morning = Instant::fromSecondsSince1970(1797411600);

} // namespace

// The glance model as the application wires it: the shared data source is the
// refreshing data source over the real REST client, against the fake service
// on 127.0.0.1, and every published day is applied to the model.
class TestGlanceModelService : public RefresherTestBase {
    Q_OBJECT

    std::unique_ptr<FakeService> m_fake;
    // Shared with the client, which reads the session from it. Setting its session is how a test
    // signs the user in.
    std::shared_ptr<CountingStore> m_store;
    std::shared_ptr<BrindlewickAPI> m_api;
    std::shared_ptr<ManualScheduler> m_scheduler;
    std::unique_ptr<TodayGlanceModel> m_model;
    // Counts the days announced since makeModel registered the observer; tests set it back to zero
    // before the step they measure.
    int m_posts = 0;

    // With false, the store is left as it is. That means signed out on an empty store, but a test
    // may also put a session there first. The wait lets the refresh set off by attaching finish,
    // so that makeModel finds its result.
    void attach(bool signedIn = true)
    {
        if (signedIn)
            m_store->session = sessionFrom(m_fake->mintSession(QStringLiteral("usr_4b7e1f20")), m_fake->now());
        SnapshotRefresher::Attachment parts;
        parts.client = m_api;
        parts.api = m_api;
        parts.store = m_store;
        parts.wakeObserver = m_wake.get();
        parts.activationObserver = m_activation.get();
        m_refresher->attach(parts);
        QTRY_VERIFY(!m_refresher->isRunning());
    }

    // What the popover controller does: one model on the current day and the
    // shared data source, given each new day as it is announced.
    void makeModel()
    {
        // The lambda asks for the shared data source on each use, so the model follows whichever
        // one is installed at that time.
        m_model = std::make_unique<TodayGlanceModel>(
            currentSnapshot(), [] { return sharedDataSource(); }, m_clock, m_scheduler);
        platform::NotificationCenter::defaultCenter().observe(BWSnapshotDidChange, m_model.get(),
                                                              [this](const QVariant& object) {
                                                                  ++m_posts;
                                                                  m_model->apply(object.value<BWSnapshot>());
                                                              });
    }

    // Takes the fixture's first task that shows as open, so the tests need no ids from the
    // fixture. If there is none, the program stops: no later step would make sense.
    BWTask firstOpenTask() const
    {
        for (const BWTask& task : m_model->tasks()) {
            if (!task.isCompleted)
                return task;
        }
        qFatal("no open task");
    }

    // Reads the day last applied, not tasks() with its overrides. A task that is completed here
    // was reported so by the service and is not just ticked on screen.
    std::optional<BWTask> task(const QString& id) const
    {
        for (const BWTask& task : m_model->snapshot().tasksToday) {
            if (task.id == id)
                return task;
        }
        return std::nullopt;
    }

    // Asks the fake service for its own record, which shows whether a decision really arrived,
    // whatever the model displays. The id must belong to one of its review items.
    QString reviewStatus(const QString& id) const
    {
        const bwfake::Fixture fixture = m_fake->fixture();
        return fixture.reviewItems.at(bwfake::indexOfId(fixture.reviewItems, id)).value("review_status").toString();
    }

private Q_SLOTS:
    // The order matters: the service has to be running before the client is given its address, and
    // setUpRefresher comes before the client because both work on the same clock. The service is
    // set to the same morning, so sessions and days carry matching times.
    void init()
    {
        const std::optional<bwfake::Fixture> fixture =
            bwfake::Fixture::fromFile(BW_FAKE_SERVICE_FIXTURES "/workday.json");
        QVERIFY(fixture);
        m_fake = std::make_unique<FakeService>(*fixture);
        m_fake->setNow(morning);
        QVERIFY(m_fake->start());
        SnapshotRefresher::Timing timing;
        // A long interval keeps periodic refreshes from adding requests and announcements to those
        // the tests count.
        timing.interval = std::chrono::hours(1);
        setUpRefresher(std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
                       timing);
        m_store = std::make_shared<CountingStore>();
        m_api = std::make_shared<BrindlewickAPI>(m_fake->apiUrl(), makeURLSession(), m_store, std::nullopt, m_clock);
        m_scheduler = std::make_shared<ManualScheduler>();
        m_posts = 0;
    }

    // Takes things down from the user inwards: first the model, then the refresher, then the
    // client, and the service last. Requests the service is still holding are released and awaited
    // before that, so none is left open when it goes.
    void cleanup()
    {
        m_model.reset();
        tearDownRefresher();
        m_fake->releaseAll();
        QTRY_COMPARE(m_fake->heldCount(), 0);
        m_api.reset();
        m_fake.reset();
    }

    // The override appears at once, the request follows, and the override goes away only when a
    // fetched day lists the task as done.
    void tickReachesTheServiceAndTheNextDayShowsIt()
    {
        attach();
        makeModel();
        const BWTask open = firstOpenTask();
        m_fake->clearRequests();
        m_model->toggleTask(open);
        QCOMPARE(m_model->taskOverrides().value(open.id), true);
        QTRY_COMPARE(m_fake->requestCount("PATCH", QStringLiteral("tasks/*/complete")), 1);
        // In tasks/<id>/complete the segments count from zero, so the id is segment 1.
        QCOMPARE(m_fake->requests("PATCH", QStringLiteral("tasks/*/complete")).first().segments.at(1), open.id);
        // The forced refresh after the change brings the day that shows it.
        QTRY_VERIFY(task(open.id) && task(open.id)->isCompleted);
        QTRY_VERIFY(m_model->taskOverrides().isEmpty());
        QCOMPARE(m_model->taskError(), std::nullopt);
    }

    void refusedTickGoesBackWithItsSentence()
    {
        attach();
        makeModel();
        const BWTask open = firstOpenTask();
        // Refuses a single request, so the refresh and any later change are answered normally.
        m_fake->script("PATCH", QStringLiteral("tasks/*/complete"), Script{.status = 500, .times = 1});
        m_model->toggleTask(open);
        QTRY_COMPARE(m_model->taskError(), std::optional(QStringLiteral("Couldn't complete that task. Try again.")));
        QVERIFY(!m_model->taskOverrides().contains(open.id));
        // Lets a running refresh finish first, so the check below is made on a settled day.
        QTRY_VERIFY(!m_refresher->isRunning());
        QVERIFY(task(open.id) && !task(open.id)->isCompleted);
        m_scheduler->advance(4s);
        QCOMPARE(m_model->taskError(), std::nullopt);
    }

    // Approves the same item twice: once undone a millisecond before the window ends, once left to
    // run out. Exactly one accept request in total shows that the undone approval did not linger
    // and go out later.
    void approvalIsSentOnlyAfterItsUndoWindow()
    {
        attach();
        makeModel();
        const std::optional<BWApproval> first = m_model->pendingApproval();
        QVERIFY(first);
        m_fake->clearRequests();

        m_model->approve(*first);
        m_scheduler->advance(4999ms);
        m_model->undoApproval();
        m_scheduler->advance(10s);
        QCOMPARE(m_fake->requestCount("POST", QStringLiteral("review/items/*/accept")), 0);

        m_model->approve(*first);
        m_scheduler->advance(5s);
        QCOMPARE(m_model->approvalState(), ApprovalState::sending(first->id));
        QTRY_COMPARE(m_model->approvalState(), ApprovalState::idle());
        const QList<bwfake::RecordedRequest> accepts =
            m_fake->requests("POST", QStringLiteral("review/items/*/accept"));
        QCOMPARE(accepts.size(), 1);
        QCOMPARE(accepts.first().segments.at(2), first->id);
        QCOMPARE(accepts.first().json().object(), (QJsonObject{{"edits", QJsonValue::Null}}));
        QCOMPARE(reviewStatus(first->id), QStringLiteral("accepted"));
        QVERIFY(m_model->pendingApproval());
        // The next approval shows as soon as the service has accepted, without waiting for the new
        // day.
        QCOMPARE_NE(m_model->pendingApproval()->id, first->id);
        // The refreshed day no longer lists it.
        QTRY_VERIFY(std::none_of(m_model->snapshot().approvals.begin(), m_model->snapshot().approvals.end(),
                                 [&](const BWApproval& listed) { return listed.id == first->id; }));
        // The id was only needed to hide an approval the day still listed. With the new day it is
        // dropped.
        QVERIFY(m_model->resolvedApprovalIDs().isEmpty());
    }

    // The first dismissal is refused by the script, the second goes through. Between them, the
    // service's record must still say pending, so the card that came back matches what the service
    // holds.
    void refusedDismissalComesBack()
    {
        attach();
        makeModel();
        const std::optional<BWApproval> first = m_model->pendingApproval();
        QVERIFY(first);
        m_fake->script("POST", QStringLiteral("review/items/*/reject"), Script{.status = 503, .times = 1});
        m_model->dismiss(*first);
        QCOMPARE_NE(m_model->pendingApproval()->id, first->id);
        QTRY_COMPARE(m_model->approvalError(), std::optional(QStringLiteral("Couldn't dismiss that. Try again.")));
        QCOMPARE(m_model->pendingApproval()->id, first->id);
        QCOMPARE(reviewStatus(first->id), QStringLiteral("pending"));

        m_model->dismiss(*first);
        QTRY_COMPARE(reviewStatus(first->id), QStringLiteral("rejected"));
        QCOMPARE(m_model->approvalError(), std::nullopt);
    }

    void captureIsSentTrimmed()
    {
        attach();
        makeModel();
        m_model->setCaptureText(QStringLiteral("  Call the venue about Friday \n"));
        m_model->submitCapture();
        QCOMPARE(m_model->captureState(), CaptureState::saving());
        QTRY_COMPARE(m_model->captureState(), CaptureState::saved());
        QCOMPARE(m_model->captureText(), QString());
        const QList<bwfake::RecordedRequest> posts = m_fake->requests("POST", QStringLiteral("captures"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().json().object().value("content").toString(),
                 QStringLiteral("Call the venue about Friday"));
        m_scheduler->advance(1600ms);
        QCOMPARE(m_model->captureState(), CaptureState::idle());

        // With the service stopped, the next capture cannot be delivered; it must end as failed
        // and keep its text for another attempt.
        m_fake->stop();
        m_model->setCaptureText(QStringLiteral("Offline idea"));
        m_model->submitCapture();
        QTRY_COMPARE(m_model->captureState(), CaptureState::failed(QStringLiteral("Couldn't save. Try again.")));
        QCOMPARE(m_model->captureText(), QStringLiteral("Offline idea"));
    }

    void staleDayIsFetchedWhenTheGlanceOpens()
    {
        attach();
        makeModel();
        const BWSnapshot before = m_model->snapshot();
        // One second past the 60-second limit. The service's clock is moved along with the
        // client's, so the two still agree on the time.
        m_clock->advance(61);
        m_fake->setNow(morning.addingSeconds(61));
        m_fake->clearRequests();
        m_posts = 0;
        m_model->refreshIfStale();
        QVERIFY(m_model->isRefreshing());
        QTRY_VERIFY(!m_model->isRefreshing());
        QCOMPARE(m_fake->requestCount("GET", QStringLiteral("tasks/dashboard")), 1);
        // The day's fetch time comes from the moved clock, which shows that this is a new fetch
        // and not the day from attach.
        QCOMPARE(m_model->snapshot().fetchedAt, morning.addingSeconds(61));
        QCOMPARE(m_model->snapshot(), currentSnapshot());
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(currentSnapshot()));
        // Announced once, by the refresher; the glance does not repeat it.
        QCOMPARE(m_posts, 1);
        QVERIFY(!m_model->refreshFailed());
        QCOMPARE_NE(m_model->snapshot(), before);
    }

    // Signed in, but the service cannot be reached: the refreshing data source
    // hands back the day it has, which the glance must not take for news.
    void unreachableServiceIsAFailureNotASignOut_data()
    {
        QTest::addColumn<bool>("neverSynced");
        QTest::newRow("stale day") << false;
        QTest::newRow("never synced") << true;
    }

    // Both rows end with a signed-in user and a stopped service. For the never-synced row, the
    // service is stopped before attaching, so the first refresh already fails and leaves the
    // placeholder. For the other, a day is fetched first and the service stopped afterwards.
    void unreachableServiceIsAFailureNotASignOut()
    {
        QFETCH(bool, neverSynced);
        if (neverSynced) {
            m_store->session = sessionFrom(m_fake->mintSession(QStringLiteral("usr_4b7e1f20")), m_fake->now());
            m_fake->stop();
            // The session is already in the store, so attach is told not to mint another.
            attach(false);
        } else {
            attach();
            m_fake->stop();
        }
        makeModel();
        QCOMPARE(m_model->snapshot().isNeverSynced(), neverSynced);
        const std::optional<BWSnapshot> fileBefore = readSnapshot(snapshotFileURL());
        // Past every time-to-live of the client's cache, so that no part of
        // the day can be answered without the service.
        m_clock->advance(7 * 3600);
        m_posts = 0;
        m_model->refreshIfStale();
        QTRY_VERIFY(!m_model->isRefreshing());
        QVERIFY(m_model->refreshFailed());
        QVERIFY(!m_model->signedOutByServer());
        QVERIFY(!m_model->showsSignedOut());
        QCOMPARE(m_posts, 0);
        QCOMPARE(readSnapshot(snapshotFileURL()), fileBefore);
    }

    // At first the card shows only because nothing has been fetched yet. After the refresh it
    // shows because of the refusal, which must be recorded as signed out and not as a failed
    // refresh.
    void signedOutRefusalShowsTheSignedOutCard()
    {
        attach(false);
        makeModel();
        QVERIFY(m_model->showsSignedOut());
        m_model->refreshIfStale();
        QTRY_VERIFY(!m_model->isRefreshing());
        QVERIFY(m_model->signedOutByServer());
        QVERIFY(m_model->showsSignedOut());
        QVERIFY(!m_model->refreshFailed());
    }
};

QTEST_GUILESS_MAIN(TestGlanceModelService)
#include "tst_glance_model_service.moc"
