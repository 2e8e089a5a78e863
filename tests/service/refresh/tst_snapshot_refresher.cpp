/*
 * Drives a refresher with a pinned clock and a client whose fetches stay open until the test
 * answers them, and checks when runs start, what they publish and what they log. A test fills the
 * session store if it wants a launch run, attaches, asks for a refresh directly or through a wake,
 * activation or session signal, then answers the held fetch. A direct request starts its run
 * inside the call, so fetch counts are compared at once, while what follows an answer goes through
 * the event loop and needs a waiting check. Moving the clock, not real time, ends holds.
 */
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/refresh/RefreshingDataSource.h"
#include "Brindlewick/service/refresh/SnapshotRefresher.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/store/SnapshotFile.h"
#include "RefresherTestBase.h"
#include "platform/ActivationObserver.h"
#include "platform/NotificationCenter.h"
#include "platform/WakeObserver.h"
#include "support/EventSettling.h"
#include "support/FixtureTime.h"
#include "support/TestSandbox.h"

#include <QTest>
#include <QTimer>

#include <limits>

using namespace platform;

namespace {

// The clock starts here and moves only when a test moves it, so attempts and holds can be compared
// exactly.
const Instant morning = workdayMorning;

// The token is derived from the user id, so sessions of different users differ in both fields,
// while two calls for one user give equal sessions that a test can compare.
BWSession sessionOf(const QString& userID)
{
    BWSession session;
    session.accessToken = QStringLiteral("token-") + userID;
    session.userID = userID;
    session.updatedAt = morning;
    return session;
}

// Rebuilds the expected log line with the refresher's own summary(). The wording of the summary
// itself is pinned separately in summaryCountsOnly.
QString line(const QString& reason, const BWSnapshot& snapshot)
{
    return QStringLiteral("Snapshot (%1): %2").arg(reason, SnapshotRefresher::summary(snapshot));
}

// Lets queued continuations run, so that anything that was going to start has.
void settleEvents()
{
    settlePostedEvents();
}

} // namespace

// The refresher's schedule, gates, back-off and publishing, driven through a
// data source whose fetches wait for the test, with the clock pinned.
class TestSnapshotRefresher : public RefresherTestBase {
    Q_OBJECT

    std::shared_ptr<PromisedDataSource> m_source;
    // Shared with the refresher on attach. A test that wants a launch run saves a session here
    // first; otherwise the store is empty and attaching fetches nothing.
    std::shared_ptr<BWMemorySessionStore> m_store;

    // Both optional parts default to null, which gives a refresher without session hooks. The
    // observers are passed as plain pointers, so they stay owned by the test base and have to
    // outlive the refresher's use of them.
    SnapshotRefresher::Attachment attachment(std::shared_ptr<SessionBridging> bridge = nullptr,
                                             std::shared_ptr<BrindlewickAPI> api = nullptr)
    {
        SnapshotRefresher::Attachment parts;
        parts.client = m_source;
        parts.api = std::move(api);
        parts.bridge = std::move(bridge);
        parts.store = m_store;
        parts.wakeObserver = m_wake.get();
        parts.activationObserver = m_activation.get();
        return parts;
    }

    void attach() { m_refresher->attach(attachment()); }

    int fetches() const { return m_source->fetches; }

    // One forced run that ends as the test says.
    void runFailing(const BWDataError& error)
    {
        // No run may be in progress when this is called: a forced request would then only ask for
        // a rerun and the count would not rise by one. A failed check in here returns from this
        // helper alone, and the calling test carries on.
        const int before = fetches();
        m_refresher->refreshNow(RefreshReason::request);
        QCOMPARE(fetches(), before + 1);
        m_source->failFetch(error);
        QTRY_VERIFY(!m_refresher->isRunning());
    }

    // Ends with the refresher idle and the snapshot published, which is the starting point for
    // tests that need an earlier day or a last attempt.
    void runSucceeding(const BWSnapshot& snapshot, const QString& reason = QStringLiteral("request"))
    {
        const int before = fetches();
        m_refresher->refreshNow(reason);
        QCOMPARE(fetches(), before + 1);
        m_source->succeedFetch(snapshot);
        QTRY_VERIFY(!m_refresher->isRunning());
    }

private Q_SLOTS:
    // The hour-long interval keeps timer ticks out of the counts. The wake delay of 100 ms is
    // short enough to wait for, yet leaves room to see that nothing has started before it passes.
    void init()
    {
        m_source = std::make_shared<PromisedDataSource>();
        m_source->answersChangesAtOnce = true;
        m_store = std::make_shared<BWMemorySessionStore>();
        SnapshotRefresher::Timing timing;
        timing.interval = std::chrono::hours(1);
        timing.wakeDelay = std::chrono::milliseconds(100);
        setUpRefresher(std::make_shared<FixedClock>(morning), timing);
    }

    // Tearing the refresher down first keeps a requested rerun from opening a new fetch while the
    // loop empties the queue. Cancelling the held fetches lets the coroutines waiting on them
    // finish before the next test starts.
    void cleanup()
    {
        tearDownRefresher();
        while (m_source->waiting() > 0)
            m_source->failFetch(std::make_exception_ptr(BWCancelledError()));
        settleEvents();
    }

    // Forced requests add up to one more run however many there are, and unforced ones add none.
    // In the mixed row one forced request among three is enough for the second run.
    void forcedRequestsDuringARunGiveOneRerun_data()
    {
        QTest::addColumn<QStringList>("during"); // "reason:force" requests made while the first run is held
        QTest::addColumn<int>("runs");
        QTest::newRow("three forced") << QStringList{"mutation:1", "capture:1", "request:1"} << 2;
        QTest::newRow("unforced dropped") << QStringList{"timer:0", "active:0", "wake:0"} << 1;
        QTest::newRow("mixed") << QStringList{"timer:0", "mutation:1", "launch:0"} << 2;
    }

    void forcedRequestsDuringARunGiveOneRerun()
    {
        QFETCH(QStringList, during);
        QFETCH(int, runs);
        attach();
        const BWSnapshot first = sampleSnapshot(1000, 2);
        const BWSnapshot second = sampleSnapshot(2000, 3);
        m_refresher->refreshNow(RefreshReason::request);
        for (const QString& request : during) {
            const QStringList parts = request.split(u':');
            if (parts.at(1) == u"1")
                m_refresher->refreshNow(parts.at(0));
            else
                m_refresher->refreshIfDue(parts.at(0));
        }
        // No request has opened a second fetch beside the held one.
        QCOMPARE(fetches(), 1);
        m_source->succeedFetch(first);
        // Where one run is expected this holds at once and proves little. The count is therefore
        // checked again below, after queued events have had their chance to start another fetch.
        QTRY_COMPARE(fetches(), runs);
        if (runs == 2)
            m_source->succeedFetch(second);
        QTRY_VERIFY(!m_refresher->isRunning());
        settleEvents();
        QCOMPARE(fetches(), runs);
        QCOMPARE(m_source->mostAtOnce, 1);

        // The second run is logged as "rerun", not under the reason of any request that caused it,
        // since several of them may have been merged.
        QStringList expected{line(QStringLiteral("request"), first)};
        if (runs == 2)
            expected.append(line(QStringLiteral("rerun"), second));
        QCOMPARE(m_log->texts(), expected);
    }

    // The steps share one refresher, so each builds on the count left by the one before. Requests
    // are forced throughout, because every step but the first falls within the hold of the
    // previous failure.
    void offlineFailuresBackOff()
    {
        attach();
        struct Step {
            BWDataError error;
            qint64 hold;
            qint64 offlineFailures;
            QString text;
            QtMsgType type;
        };
        // The delay doubles from 60 s: 60, 120, 240, 480. A fifth doubling would give 960, which
        // is capped at 900. The server error in between shows that the count survives: the next
        // offline failure is the fifth and holds for 900 s, not 60.
        const QList<Step> steps{
            {BWDataError::offline(), 60, 1, "Snapshot (request): offline, next try in 60s", QtInfoMsg},
            {BWDataError::offline(), 120, 2, "Snapshot (request): offline, next try in 120s", QtInfoMsg},
            {BWDataError::offline(), 240, 3, "Snapshot (request): offline, next try in 240s", QtInfoMsg},
            {BWDataError::offline(), 480, 4, "Snapshot (request): offline, next try in 480s", QtInfoMsg},
            // Another kind of failure holds for a minute and keeps the count.
            {BWDataError::server(500), 60, 4, "Snapshot (request) failed: server error 500", QtCriticalMsg},
            {BWDataError::offline(), 900, 5, "Snapshot (request): offline, next try in 900s", QtInfoMsg},
            {BWDataError::offline(), 900, 6, "Snapshot (request): offline, next try in 900s", QtInfoMsg},
        };
        for (const Step& step : steps) {
            m_log->clear();
            runFailing(step.error);
            QCOMPARE(m_refresher->notBefore(), m_clock->now().addingSeconds(double(step.hold)));
            QCOMPARE(m_refresher->offlineFailures(), step.offlineFailures);
            const QList<DataLog::Line> lines = m_log->lines();
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.first().text, step.text);
            QCOMPARE(lines.first().type, step.type);
            // Moves time on a little, so that each hold must be counted from the moment of its own
            // failure. A hold left over from the step before, or added to it, would not match.
            m_clock->advance(7);
        }
        // Seven failures in a row have published nothing, so the placeholder is still the current
        // snapshot and the widgets were not asked to reload.
        QCOMPARE(currentSnapshot(), placeholderSnapshot());
        QCOMPARE(m_widgets->reloads, 0);

        // A moment before the hold ends an unforced request is skipped, silently.
        const Instant notBefore = m_refresher->notBefore();
        m_log->clear();
        m_clock->setNow(notBefore.addingSeconds(-0.001));
        m_refresher->refreshIfDue(RefreshReason::timer);
        // Still seven fetches, one for each step: the skipped request never reached the client.
        QCOMPARE(fetches(), int(steps.size()));
        QCOMPARE(m_log->lines().size(), 0);
        // At the very end of the hold it passes; its success ends the back-off.
        m_clock->setNow(notBefore);
        m_refresher->refreshIfDue(RefreshReason::timer);
        QCOMPARE(fetches(), int(steps.size()) + 1);
        const BWSnapshot day = sampleSnapshot(5000);
        m_source->succeedFetch(day);
        QTRY_VERIFY(!m_refresher->isRunning());
        QCOMPARE(m_refresher->offlineFailures(), 0);
        QCOMPARE(m_refresher->notBefore(), BWDistantPast);
        QCOMPARE(m_log->texts(), QStringList{line(QStringLiteral("timer"), day)});

        // The count starts again from the bottom.
        runFailing(BWDataError::offline());
        QCOMPARE(m_refresher->notBefore(), m_clock->now().addingSeconds(60));
    }

    // Beyond five failures the answer stays at the cap of 900. The rows at 63, 64 and 65 surround
    // the width of a 64-bit integer, where doubling by shifts would overflow or be undefined, and
    // the last row is the largest count the type can hold.
    void offlineDelayNeverOverflows_data()
    {
        QTest::addColumn<qint64>("failures");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("1") << qint64(1) << qint64(60);
        QTest::newRow("2") << qint64(2) << qint64(120);
        QTest::newRow("3") << qint64(3) << qint64(240);
        QTest::newRow("4") << qint64(4) << qint64(480);
        QTest::newRow("5") << qint64(5) << qint64(900);
        QTest::newRow("6") << qint64(6) << qint64(900);
        QTest::newRow("63") << qint64(63) << qint64(900);
        QTest::newRow("64") << qint64(64) << qint64(900);
        QTest::newRow("65") << qint64(65) << qint64(900);
        QTest::newRow("100000") << qint64(100000) << qint64(900);
        QTest::newRow("max") << std::numeric_limits<qint64>::max() << qint64(900);
    }

    void offlineDelayNeverOverflows()
    {
        QFETCH(qint64, failures);
        QFETCH(qint64, delay);
        QCOMPARE(SnapshotRefresher::offlineDelay(failures), delay);
    }

    // The kind picks which exception the fetch ends with, and an empty text marks the row that
    // must leave no trace in the log.
    void otherErrorsHoldAMinute_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("decoding") << 0 << "Snapshot (request) failed: undecodable reply";
        QTest::newRow("foreign exception") << 1 << "Snapshot (request) failed: bad alloc";
        QTest::newRow("cancelled") << 2 << QString();
    }

    // None of the three counts as an offline failure or as signed out. A foreign exception is
    // treated like a client error: it is logged with its own message and holds for 60 s.
    void otherErrorsHoldAMinute()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        attach();
        m_refresher->refreshNow(RefreshReason::request);
        if (kind == 0)
            m_source->failFetch(BWDataError::decoding());
        else if (kind == 1)
            m_source->failFetch(std::make_exception_ptr(std::runtime_error("bad alloc")));
        else
            m_source->failFetch(std::make_exception_ptr(BWCancelledError()));
        QTRY_VERIFY(!m_refresher->isRunning());
        QCOMPARE(m_refresher->offlineFailures(), 0);
        QCOMPARE(m_refresher->signedOut(), false);
        // Without a hold the next unforced request may run straight away, so a cancelled run costs
        // the user no waiting time.
        if (text.isEmpty()) {
            // A cancellation changes nothing and logs nothing.
            QCOMPARE(m_refresher->notBefore(), BWDistantPast);
            QCOMPARE(m_log->lines().size(), 0);
        } else {
            QCOMPARE(m_refresher->notBefore(), m_clock->now().addingSeconds(60));
            QCOMPARE(m_log->texts(), QStringList{text});
            QCOMPARE(m_log->lines().first().type, QtCriticalMsg);
        }
    }

    // Being signed out stops the timer, wake and activation reasons. Launch and session pass
    // without force, because they are the reasons that go with a session being there, and a forced
    // request passes whatever its reason.
    void signedOutHoldsBackUnforcedRequests_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("runs");
        QTest::newRow("timer") << "timer" << false << false;
        QTest::newRow("wake") << "wake" << false << false;
        QTest::newRow("active") << "active" << false << false;
        QTest::newRow("launch") << "launch" << false << true;
        QTest::newRow("session") << "session" << false << true;
        QTest::newRow("request") << "request" << true << true;
        QTest::newRow("mutation") << "mutation" << true << true;
        QTest::newRow("capture") << "capture" << true << true;
        QTest::newRow("rerun") << "rerun" << true << true;
    }

    void signedOutHoldsBackUnforcedRequests()
    {
        QFETCH(QString, reason);
        QFETCH(bool, force);
        QFETCH(bool, runs);
        attach();
        runFailing(BWDataError::signedOut());
        QVERIFY(m_refresher->signedOut());
        QCOMPARE(m_log->texts(), QStringList{"Snapshot (request): signed out"});
        // Signing out sets no hold: the gate is a state, not a time.
        QCOMPARE(m_refresher->notBefore(), BWDistantPast);

        // An hour passes to show that waiting does not open the gate, unlike the hold after an
        // offline failure.
        m_clock->advance(3600);
        if (force)
            m_refresher->refreshNow(reason);
        else
            m_refresher->refreshIfDue(reason);
        QCOMPARE(fetches(), runs ? 2 : 1);
        if (!runs)
            return;
        // A success clears the signed-out state.
        m_source->succeedFetch(sampleSnapshot(100));
        QTRY_VERIFY(!m_refresher->isRunning());
        QVERIFY(!m_refresher->signedOut());
    }

    void wakeLiftsTheHoldAndRefreshesLater_data()
    {
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("held back after a failure") << false;
        QTest::newRow("signed out") << true;
    }

    void wakeLiftsTheHoldAndRefreshesLater()
    {
        QFETCH(bool, signedOut);
        attach();
        runFailing(BWDataError::offline());
        // The offline failure holds until 60 s after the start. One second later a signed-out
        // failure follows, and the hold is still ahead of the clock, so that failure left it as it
        // was. Both gates are now closed.
        if (signedOut) {
            m_clock->advance(1);
            runFailing(BWDataError::signedOut());
        }
        QVERIFY(m_refresher->notBefore() > m_clock->now());

        Q_EMIT m_wake->didWake();
        // The hold is lifted within the signal itself, while the refresh it allows comes later and
        // is counted as pending until then.
        QCOMPARE(m_refresher->notBefore(), BWDistantPast);
        const int before = fetches();
        QCOMPARE(m_refresher->pendingWakeRefreshes(), 1);
        if (signedOut) {
            // The delayed request is made, and the signed-out gate drops it.
            QTRY_COMPARE(m_refresher->pendingWakeRefreshes(), 0);
            QCOMPARE(fetches(), before);
            QVERIFY(!m_refresher->isRunning());
            return;
        }
        // Not at once: only after the wake delay.
        QCOMPARE(fetches(), before);
        QTRY_COMPARE(fetches(), before + 1);
        QCOMPARE(m_refresher->pendingWakeRefreshes(), 0);
        const BWSnapshot day = sampleSnapshot(100);
        m_source->succeedFetch(day);
        QTRY_VERIFY(!m_refresher->isRunning());
        QCOMPARE(m_log->texts().last(), line(QStringLiteral("wake"), day));
    }

    // The limit is exclusive: an activation exactly 60 s after the last attempt is ignored, and
    // half a second more lets it run.
    void activationRefreshesAfterMoreThanAMinute_data()
    {
        QTest::addColumn<double>("later");
        QTest::addColumn<bool>("runs");
        QTest::newRow("59 s") << 59.0 << false;
        QTest::newRow("exactly 60 s") << 60.0 << false;
        QTest::newRow("60.5 s") << 60.5 << true;
        QTest::newRow("61 s") << 61.0 << true;
    }

    void activationRefreshesAfterMoreThanAMinute()
    {
        QFETCH(double, later);
        QFETCH(bool, runs);
        attach();
        runSucceeding(sampleSnapshot(100));
        // The attempt is stamped with the clock's time, and the clock has not moved since the
        // start. The run succeeded, so no hold is in force and only the age of the last attempt
        // decides.
        QCOMPARE(m_refresher->lastAttempt(), morning);
        m_clock->advance(later);
        Q_EMIT m_activation->becameActive();
        QCOMPARE(fetches(), runs ? 2 : 1);
        if (runs) {
            const BWSnapshot day = sampleSnapshot(200);
            m_source->succeedFetch(day);
            QTRY_VERIFY(!m_refresher->isRunning());
            QCOMPARE(m_log->texts().last(), line(QStringLiteral("active"), day));
        }
    }

    // Uses a refresher of its own with a 50 ms interval; the one from init() is never attached
    // here, so the fetches counted come from this timer.
    void timerRefreshesOnItsInterval()
    {
        SnapshotRefresher::Timing quick;
        quick.interval = std::chrono::milliseconds(50);
        SnapshotRefresher refresher(m_clock, m_widgets, quick);
        refresher.attach(attachment());
        QVERIFY(refresher.timer());
        QCOMPARE(refresher.timer()->timerType(), Qt::CoarseTimer);
        // While this fetch is held, later ticks find a run in progress and are dropped, as
        // unforced requests are. That is why at most one fetch is ever open, although ticks keep
        // coming.
        QTRY_COMPARE(fetches(), 1);
        const BWSnapshot day = sampleSnapshot(100);
        m_source->succeedFetch(day);
        QTRY_COMPARE(m_log->texts(), QStringList{line(QStringLiteral("timer"), day)});
        QTRY_COMPARE(fetches(), 2);
        // Stopped before the second fetch is answered. Otherwise a further tick could open a third
        // fetch, which the test would leave unanswered, and the wait for an idle refresher might
        // fail.
        refresher.timer()->stop();
        m_source->succeedFetch(day);
        QTRY_VERIFY(!refresher.isRunning());
        QCOMPARE(m_source->mostAtOnce, 1);
    }

    // The timer does not exist until attach() creates it. The default interval of 300000 ms is 5 ×
    // 60 × 1000, and the type must not be the precise one, which would wake the machine more often
    // than a refresh needs.
    void timerDefaultsToFiveMinutes()
    {
        QVERIFY(!m_refresher->timer());
        SnapshotRefresher refresher(m_clock, m_widgets);
        refresher.attach(attachment());
        QCOMPARE(refresher.timer()->interval(), 300000);
        QVERIFY(refresher.timer()->isActive());
        QVERIFY(refresher.timer()->timerType() != Qt::PreciseTimer);
    }

    // Without a stored session nobody is signed in, so a launch run could only fail; attaching
    // then makes no request.
    void launchRunsOnlyWithAStoredSession_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("session stored") << true;
        QTest::newRow("no session") << false;
    }

    void launchRunsOnlyWithAStoredSession()
    {
        QFETCH(bool, stored);
        if (stored)
            m_store->save(sessionOf(QStringLiteral("user-a")));
        attach();
        // Compared without waiting: the launch run starts inside attach().
        QCOMPARE(fetches(), stored ? 1 : 0);
        if (!stored)
            return;
        const BWSnapshot day = sampleSnapshot(100);
        m_source->succeedFetch(day);
        QTRY_COMPARE(m_log->texts(), QStringList{line(QStringLiteral("launch"), day)});
    }

    // One successful run reaches four places: the current snapshot, the snapshot file, the change
    // notification and the widgets. The notification and the widget reload each happen exactly
    // once.
    void successPublishesEverywhere()
    {
        attach();
        QObject context;
        QList<BWSnapshot> posted;
        NotificationCenter::defaultCenter().observe(
            BWSnapshotDidChange, &context, [&](const QVariant& object) { posted.append(object.value<BWSnapshot>()); });
        const BWSnapshot day = sampleSnapshot(100);
        runSucceeding(day);
        QCOMPARE(currentSnapshot(), day);
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(day));
        QCOMPARE(posted, QList<BWSnapshot>{day});
        QCOMPARE(m_widgets->reloads, 1);
    }

    // A caller of snapshot() is not given the day of a run that began before it asked. It waits
    // for that run, starts another and gets the second result, 4 tasks instead of 1.
    void snapshotWaitsForTheRunInFlightThenItsOwn()
    {
        attach();
        m_refresher->refreshIfDue(RefreshReason::timer);
        const auto result = inBackground(m_refresher->snapshot());
        settleEvents();
        QVERIFY(!result->done);
        QCOMPARE(fetches(), 1);

        const BWSnapshot first = sampleSnapshot(100, 1);
        m_source->succeedFetch(first);
        QTRY_COMPARE(fetches(), 2);
        QVERIFY(!result->done);
        const BWSnapshot second = sampleSnapshot(200, 4);
        m_source->succeedFetch(second);
        QTRY_VERIFY(result->done);
        QVERIFY_OK(result->outcome);
        QCOMPARE(*result->value, second);
        // The second run is logged as "request", so it is a run of its own and not a rerun of the
        // timer's.
        QCOMPARE(m_log->texts(),
                 (QStringList{line(QStringLiteral("timer"), first), line(QStringLiteral("request"), second)}));
    }

    void snapshotKeepsFailuresInside_data()
    {
        QTest::addColumn<int>("failure"); // 0 offline, 1 server, 2 signed out
        QTest::newRow("offline") << 0;
        QTest::newRow("server") << 1;
        QTest::newRow("signed out") << 2;
    }

    // After an offline or server failure the caller gets the day published before it, without an
    // error. Signed out is thrown, because then there is no session to show a day for. In each
    // case the published day stays as it was.
    void snapshotKeepsFailuresInside()
    {
        QFETCH(int, failure);
        attach();
        const BWSnapshot previous = sampleSnapshot(100);
        runSucceeding(previous);

        const auto result = inBackground(m_refresher->snapshot());
        QCOMPARE(fetches(), 2);
        // The order must match the numbers in the data rows, since the row's value is used as the
        // index.
        const QList<BWDataError> errors{BWDataError::offline(), BWDataError::server(503), BWDataError::signedOut()};
        m_source->failFetch(errors.at(failure));
        QTRY_VERIFY(result->done);
        if (failure == 2) {
            QVERIFY(result->failedWith(BWDataError::signedOut()));
        } else {
            QVERIFY_OK(result->outcome);
            QCOMPARE(*result->value, previous);
        }
        QCOMPARE(currentSnapshot(), previous);
    }

    // The stop token belongs to the caller's wait alone. Passing it on to the run would let one
    // impatient caller cancel a refresh that others depend on.
    void snapshotStopsWaitingWhenAsked()
    {
        attach();
        std::stop_source stop;
        const auto result = inBackground(m_refresher->snapshot(stop.get_token()));
        QCOMPARE(fetches(), 1);
        stop.request_stop();
        QTRY_VERIFY(result->done);
        QVERIFY(result->outcome.cancelled);
        // The run itself goes on and is published.
        QVERIFY(m_refresher->isRunning());
        const BWSnapshot day = sampleSnapshot(100);
        m_source->succeedFetch(day);
        QTRY_COMPARE(currentSnapshot(), day);
    }

    // The titles and texts set below are there to be left out: the expected lines hold counts and
    // flags only, so private content stays out of the log.
    void summaryCountsOnly_data()
    {
        QTest::addColumn<BWSnapshot>("snapshot");
        QTest::addColumn<QString>("summary");
        QTest::newRow("empty") << placeholderSnapshot()
                               << "tasks 0 (done 0), overdue 0, meetings 0, approvals 0, inbox -, overnight -, prep no";

        BWSnapshot full = sampleSnapshot(100, 5);
        full.tasksToday[1].isCompleted = true;
        BWMeeting next;
        next.id = QStringLiteral("m1");
        next.title = QStringLiteral("Private title");
        next.sayFirst = QStringLiteral("Private line");
        // The meeting count is the next meeting plus the upcoming ones: 1 + 2 = 3. With the
        // upcoming list cleared in the last row it is 1.
        full.nextMeeting = next;
        full.upcomingMeetings = {next, next};
        full.approvals = {BWApproval{QStringLiteral("a1"), QStringLiteral("Secret"), std::nullopt, QStringLiteral("x"),
                                     std::nullopt}};
        // Differs from the list on purpose, which holds a single approval: the summary reports
        // this count, 2, and not the length of the list.
        full.approvalsCount = 2;
        full.inbox = BWInboxSummary{4, 1, morning};
        QTest::newRow("full")
            << full << "tasks 5 (done 2), overdue 1, meetings 3, approvals 2, inbox 4/1, overnight -, prep yes";

        BWSnapshot noPrep = full;
        // "prep yes" depends on this text of the next meeting. With it gone the meeting still
        // counts, but the line says "prep no".
        noPrep.nextMeeting->sayFirst.reset();
        noPrep.upcomingMeetings.clear();
        noPrep.inbox.reset();
        noPrep.capturedOvernightCount = 6;
        noPrep.capturedOvernightSource = QStringLiteral("gmail");
        // Larger than a 32-bit integer can hold, so a narrowing anywhere on the way to the text
        // would show.
        noPrep.overdueCount = 12345678901;
        QTest::newRow("no prep, overnight")
            << noPrep
            << "tasks 5 (done 2), overdue 12345678901, meetings 1, approvals 2, inbox -, overnight 6, prep no";
    }

    void summaryCountsOnly()
    {
        QFETCH(BWSnapshot, snapshot);
        QFETCH(QString, summary);
        QCOMPARE(SnapshotRefresher::summary(snapshot), summary);
    }

    // The first attachment wins. The second offers a client, bridge and store of its own, with a
    // session stored so that a launch run would start through them if they were taken up.
    void attachTwiceChangesNothing()
    {
        m_store->save(sessionOf(QStringLiteral("user-a")));
        auto bridge = std::make_shared<FakeBridge>();
        m_refresher->attach(attachment(bridge));
        QCOMPARE(fetches(), 1);
        QTimer* timer = m_refresher->timer();
        BWDataSource* dataSource = sharedDataSource();
        QVERIFY(dynamic_cast<RefreshingDataSource*>(dataSource));
        QCOMPARE(bridge->starts, 1);
        QVERIFY(bridge->onSessionChange);

        auto otherSource = std::make_shared<PromisedDataSource>();
        auto otherBridge = std::make_shared<FakeBridge>();
        auto otherStore = std::make_shared<BWMemorySessionStore>();
        otherStore->save(sessionOf(QStringLiteral("user-b")));
        SnapshotRefresher::Attachment second;
        second.client = otherSource;
        second.bridge = otherBridge;
        second.store = otherStore;
        m_refresher->attach(second);
        // The overload that takes a factory must leave an attached refresher alone as well, here
        // with an empty factory.
        m_refresher->attach(SnapshotRefresher::BridgeFactory());

        QCOMPARE(m_refresher->timer(), timer);
        // A second timer would double the unforced requests without any other sign, so the
        // children are counted as well as the pointer compared.
        QCOMPARE(m_refresher->findChildren<QTimer*>().size(), 1);
        QCOMPARE(sharedDataSource(), dataSource);
        QCOMPARE(m_refresher->session(), std::static_pointer_cast<SessionBridging>(bridge));
        QVERIFY(!m_refresher->api());
        QCOMPARE(otherBridge->starts, 0);
        QVERIFY(!otherBridge->onSessionChange);
        QCOMPARE(bridge->starts, 1);
        // Still one launch, through the first client.
        m_source->succeedFetch(sampleSnapshot(100));
        QTRY_VERIFY(!m_refresher->isRunning());
        m_refresher->refreshNow(RefreshReason::request);
        QCOMPARE(fetches(), 2);
        QCOMPARE(otherSource->fetches, 0);
    }

    // Without a client a request ends inside the call and leaves no log line, no widget reload and
    // no run in progress. It still counts as an attempt, so the last attempt is stamped with the
    // clock's time.
    void beforeAttachRequestsEndAtOnce()
    {
        const BWSnapshot published = sampleSnapshot(100);
        publishSnapshot(published);
        m_refresher->refreshNow(RefreshReason::request);
        QVERIFY(!m_refresher->isRunning());
        m_refresher->refreshIfDue(RefreshReason::timer);
        QVERIFY(!m_refresher->isRunning());
        QCOMPARE(m_refresher->lastAttempt(), morning);

        // With nothing to fetch from, the caller gets the day already published instead of an
        // error or an endless wait.
        const auto result = inBackground(m_refresher->snapshot());
        QTRY_VERIFY(result->done);
        QVERIFY_OK(result->outcome);
        QCOMPARE(*result->value, published);
        QVERIFY(!m_refresher->api());
        QVERIFY(!m_refresher->timer());
        QVERIFY(!sharedDataSource());
        QCOMPARE(fetches(), 0);
        QCOMPARE(m_widgets->reloads, 0);
        QCOMPARE(m_log->lines().size(), 0);
    }

    // A sign-out in the web app while a fetch is running: that fetch's day
    // must never be shown, written or handed to the widgets.
    void signOutDuringARunWins()
    {
        m_store->save(sessionOf(QStringLiteral("user-a")));
        attach();
        QCOMPARE(fetches(), 1);
        // Puts a real day on show first, so that the sign-out has something to replace with the
        // placeholder.
        m_source->succeedFetch(sampleSnapshot(50));
        QTRY_VERIFY(!m_refresher->isRunning());

        m_refresher->refreshIfDue(RefreshReason::timer);
        QCOMPARE(fetches(), 2);
        const int reloads = m_widgets->reloads;
        QObject context;
        QList<BWSnapshot> posted;
        NotificationCenter::defaultCenter().observe(
            BWSnapshotDidChange, &context, [&](const QVariant& object) { posted.append(object.value<BWSnapshot>()); });

        m_refresher->sessionDidChange(std::nullopt);
        QVERIFY(m_refresher->signedOut());
        QVERIFY(m_refresher->isRunning()); // neither cancelled nor awaited
        QCOMPARE(currentSnapshot(), placeholderSnapshot());
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(placeholderSnapshot()));
        // Exactly one notification, the placeholder. The same list is compared again after the old
        // fetch has ended, where a late day would appear as a second entry.
        QCOMPARE(posted, QList<BWSnapshot>{placeholderSnapshot()});
        QCOMPARE(m_widgets->reloads, reloads + 1);

        m_source->succeedFetch(sampleSnapshot(100, 7));
        QTRY_VERIFY(!m_refresher->isRunning());
        settleEvents();
        QCOMPARE(currentSnapshot(), placeholderSnapshot());
        QCOMPARE(readSnapshot(snapshotFileURL()), std::optional(placeholderSnapshot()));
        QCOMPARE(posted, QList<BWSnapshot>{placeholderSnapshot()});
        QCOMPARE(m_widgets->reloads, reloads + 1);
        QVERIFY(m_refresher->signedOut());
        QCOMPARE(fetches(), 2);
        // Gated as signed out: the timer does nothing until a session arrives.
        m_refresher->refreshIfDue(RefreshReason::timer);
        QCOMPARE(fetches(), 2);
    }

    // Another user signs in while the previous user's fetch is running: that
    // day is dropped and the new user's "session" run follows.
    void anotherUserDuringARunIsNotShownTheOldDay()
    {
        m_store->save(sessionOf(QStringLiteral("user-a")));
        attach();
        QCOMPARE(fetches(), 1);
        m_refresher->sessionDidChange(sessionOf(QStringLiteral("user-b")));
        QVERIFY(m_refresher->rerunRequested());
        m_source->succeedFetch(sampleSnapshot(100, 7));
        QTRY_COMPARE(fetches(), 2);
        // The old user's day has ended by now but was not shown, and the widgets were not reloaded
        // for it. The new user's fetch is already open at this point.
        QCOMPARE(currentSnapshot(), placeholderSnapshot());
        QCOMPARE(m_widgets->reloads, 0);
        const BWSnapshot theirs = sampleSnapshot(200, 1);
        m_source->succeedFetch(theirs);
        QTRY_COMPARE(currentSnapshot(), theirs);
        // The new session arrived while a run was held, so its run is logged as "rerun" and not
        // "session". The dropped run leaves no line at all.
        QCOMPARE(m_log->texts(), QStringList{line(QStringLiteral("rerun"), theirs)});
    }

    // Closes both gates first: signed out, then two offline failures with a hold of 120 s. One new
    // session opens both without a forced request from the test.
    void sessionFromTheWebAppRunsAtOnce()
    {
        attach();
        runFailing(BWDataError::signedOut());
        runFailing(BWDataError::offline());
        runFailing(BWDataError::offline());
        QVERIFY(m_refresher->notBefore() > m_clock->now());
        const int before = fetches();
        m_refresher->sessionDidChange(sessionOf(QStringLiteral("user-a")));
        QCOMPARE(fetches(), before + 1);
        QVERIFY(!m_refresher->signedOut());
        QCOMPARE(m_refresher->notBefore(), BWDistantPast);
        // The session lifts the hold but keeps the count, since a sign-in says nothing about the
        // network. Only the success below sets it back to 0; another offline failure before that
        // would be the third.
        QCOMPARE(m_refresher->offlineFailures(), 2);
        m_source->succeedFetch(sampleSnapshot(100));
        QTRY_VERIFY(!m_refresher->isRunning());
        QCOMPARE(m_refresher->offlineFailures(), 0);
    }

    // The client's cache must not carry one user's data into another's day.
    void userChangeEmptiesTheClientCache_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another user") << true;
    }

    // The client is preloaded with a last snapshot, a first name and an overnight entry. It is
    // used only for its cache: fetches go to m_source, so nothing is sent to its address.
    void userChangeEmptiesTheClientCache()
    {
        QFETCH(bool, signIn);
        const BWSnapshot theirs = sampleSnapshot(100, 3);
        auto api = std::make_shared<BrindlewickAPI>(QUrl(QStringLiteral("http://127.0.0.1:9/api")), makeURLSession(),
                                                    m_store, theirs, m_clock);
        api->cacheForTesting().storeFirstName(QStringLiteral("user-a"), morning, QStringLiteral("Ada"));
        api->cacheForTesting().storeOvernight(morning, morning, BWAPICache::Overnight{3, QStringLiteral("gmail")});
        m_refresher->attach(attachment(nullptr, api));
        QCOMPARE(m_refresher->api(), api);

        m_refresher->sessionDidChange(signIn ? std::optional(sessionOf(QStringLiteral("user-b"))) : std::nullopt);
        QVERIFY(!api->lastSnapshot());
        // The entries are looked up for the same instants they were stored under, so age cannot
        // explain a miss; they must have been removed.
        QVERIFY(!api->cacheForTesting().cachedFirstName(QStringLiteral("user-a"), morning, 3600).hit);
        QVERIFY(!api->cacheForTesting().cachedOvernight(morning, morning, 3600).hit);
    }

    // The client keeps each day it assembles as the base of its next one: a
    // day that finishes after the user changed must not stay there either.
    void staleRunLeavesNothingInTheClientCache()
    {
        m_store->save(sessionOf(QStringLiteral("user-a")));
        auto api = std::make_shared<BrindlewickAPI>(QUrl(QStringLiteral("http://127.0.0.1:9/api")), makeURLSession(),
                                                    m_store, std::nullopt, m_clock);
        m_refresher->attach(attachment(nullptr, api));
        QCOMPARE(fetches(), 1);
        m_refresher->sessionDidChange(sessionOf(QStringLiteral("user-b")));
        // What the client does as its assembly of the old user's day ends.
        api->cacheForTesting().setLast(sampleSnapshot(100, 3));
        m_source->succeedFetch(sampleSnapshot(100, 3));
        // The rerun has begun, so the outdated run is over and its clean-up must already be
        // visible in the client.
        QTRY_COMPARE(fetches(), 2);
        QVERIFY(!api->lastSnapshot());
        m_source->succeedFetch(sampleSnapshot(200, 1));
        QTRY_VERIFY(!m_refresher->isRunning());
    }

    // Follows the wiring in both directions, from the client through the hooks to the bridge and
    // from the bridge to the refresher, and then again after refresher and bridge are destroyed.
    void bridgeHooksAreWired()
    {
        auto api = std::make_shared<BrindlewickAPI>(QUrl(QStringLiteral("http://127.0.0.1:9/api")), makeURLSession(),
                                                    m_store, std::nullopt, m_clock);
        auto bridge = std::make_shared<FakeBridge>();
        m_refresher->attach(attachment(bridge, api));
        QCOMPARE(bridge->starts, 1);
        QVERIFY(api->sessionSync());
        QVERIFY(api->onSessionRefreshed());

        // The client's renewal waits for the bridge's synchronisation to end.
        const auto sync = inBackground(api->sessionSync()());
        QCOMPARE(bridge->syncRequests, 1);
        settleEvents();
        QVERIFY(!sync->done);
        bridge->synchronisation->fulfil(Done{});
        QTRY_VERIFY(sync->done);
        QVERIFY_OK(sync->outcome);

        // A renewed session goes to the web app later, not inside the call.
        const BWSession renewed = sessionOf(QStringLiteral("user-a"));
        api->onSessionRefreshed()(renewed, QStringLiteral("spent"));
        // Empty straight after the call: the push is queued, so the client's renewal does not run
        // the bridge's code inside itself.
        QVERIFY(bridge->pushed.isEmpty());
        QTRY_COMPARE(bridge->pushed, QList<BWSession>{renewed});

        // The bridge's reports reach the refresher.
        bridge->onSessionChange(sessionOf(QStringLiteral("user-b")));
        // The store was empty, so attaching fetched nothing and this first fetch comes from the
        // bridge's report.
        QCOMPARE(fetches(), 1);
        m_source->succeedFetch(sampleSnapshot(100));
        QTRY_VERIFY(!m_refresher->isRunning());
        bridge->onSessionChange(std::nullopt);
        QVERIFY(m_refresher->signedOut());
        QCOMPARE(currentSnapshot(), placeholderSnapshot());

        // Once refresher and bridge are gone the hooks do nothing.
        m_refresher.reset();
        bridge->onSessionChange(sessionOf(QStringLiteral("user-c")));
        QCOMPARE(fetches(), 1);
        bridge.reset();
        const auto late = inBackground(api->sessionSync()());
        QTRY_VERIFY(late->done);
        api->onSessionRefreshed()(renewed, std::nullopt);
        settleEvents();
    }

    // Unset hooks tell the client that there is no web session to wait for or to pass a renewed
    // session to. Having a client alone is not enough to install them.
    void withoutBridgeTheClientHooksStayUnset()
    {
        auto api = std::make_shared<BrindlewickAPI>(QUrl(QStringLiteral("http://127.0.0.1:9/api")), makeURLSession(),
                                                    m_store, std::nullopt, m_clock);
        m_refresher->attach(attachment(nullptr, api));
        QVERIFY(!api->sessionSync());
        QVERIFY(!api->onSessionRefreshed());
        QVERIFY(!m_refresher->session());
    }
};

QTEST_GUILESS_MAIN(TestSnapshotRefresher)
#include "tst_snapshot_refresher.moc"
