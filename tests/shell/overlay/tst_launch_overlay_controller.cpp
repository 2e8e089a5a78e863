/*
 * Runs the launch overlay's controller against a fake web view, network monitor and scheduler, and
 * checks when it shows the mark, fades out or shows the offline notice. A phase begins with
 * startLaunchIfIdle or a retry, and ends once the gate has an outcome, the mark is finished and
 * the minimum time is over. Tests feed those three in different orders, then read the gate, the
 * model's phase and launch ID, and the loads recorded by the fake. The gate's timing follows the
 * fake clock, but fades and queued work need the real event loop, hence the QTRY checks. Every
 * test gets a fresh controller and fresh fakes.
 */
#include "Brindlewick/shell/overlay/LaunchOverlayController.h"
#include "Brindlewick/shell/overlay/LaunchOverlayView.h"
#include "Brindlewick/shell/overlay/OfflineView.h"
#include "Brindlewick/shell/overlay/PillButton.h"
#include "Brindlewick/shell/web/AppLocation.h"
#include "platform/UserDefaults.h"
#include "shell/overlay/OverlayFakes.h"
#include "support/TestSandbox.h"

#include <QSignalSpy>
#include <map>
#include <QTest>

using namespace std::chrono_literals;
using Phase = LaunchOverlayModel::Phase;
using Outcome = LaunchGate::Outcome;

namespace {

// Without a URL the error names no failing page, and a later retry then loads the web app's root.
WebLoadError engineError(int code, const QUrl& url = {})
{
    WebLoadError error;
    error.domain = WebLoadError::Domain::Engine;
    error.code = code;
    error.failingURL = url;
    return error;
}

// During a launch both codes lead to the notice; after a launch only the first does, which is why
// the tests need one of each.
constexpr int internetDisconnected = -106;
constexpr int invalidURL = -300;

} // namespace

// The gate and its phases as the main window lives them, on a web view,
// a network monitor and a clock the test drives. The overlay is never put
// on screen here, so the mark's own animation never reports: the test
// reports its end the way the views do, through the model.
class TestLaunchOverlayController : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;
    // Shared with the fake web view that the controller receives, so the test can still send page
    // results and read the recorded loads afterwards.
    std::shared_ptr<FakeWebView::Record> m_web;
    // Moves only when a test advances it. Fades do not run on it.
    std::shared_ptr<FakeOverlayScheduler> m_clock;
    // Not owned: the monitor is handed over with the controller's parts, so this pointer must not
    // be used once m_overlay is reset.
    FakeNetworkMonitor* m_monitor = nullptr;
    std::unique_ptr<LaunchOverlayController> m_overlay;

    void finishPage() { m_web->didFinish(); }
    void failPage(const WebLoadError& error) { m_web->didFail(error); }
    // Passes the current launch ID, as a report for an earlier phase would be ignored.
    void finishAnimation() { m_overlay->model()->onAnimationFinished(m_overlay->model()->launchID()); }
    QString describe() const
    {
        const LaunchGate gate = m_overlay->gate();
        return QStringLiteral("%1 visible=%2 finished=%3 outcome=%4")
            .arg(QVariant::fromValue(m_overlay->model()->phase()).toString())
            .arg(m_overlay->isVisible())
            .arg(gate.animationFinished)
            .arg(int(gate.outcome));
    }

    // Launches and lets the page load: the overlay fades out and hides.
    void launchAndLoad()
    {
        // Page and mark both finish at 0 ms here, so the minimum is the only thing left to wait
        // for. A failed check marks the test as failed but returns only from this helper, not from
        // its caller.
        m_overlay->startLaunchIfIdle();
        finishPage();
        finishAnimation();
        m_clock->advance(LaunchOverlayController::minimumLaunch);
        // isVisible() turns false as the fade begins; the hosting view is hidden, and the phase
        // idle again, only when the fade has ended.
        QVERIFY(!m_overlay->isVisible());
        QTRY_VERIFY(m_overlay->isHostingViewHidden());
        QCOMPARE(m_overlay->model()->phase(), Phase::idle);
    }

    // Offline at launch: the notice shows.
    void launchOffline()
    {
        // The loss is reported before the phase begins, and starting the phase keeps that outcome.
        // The notice still waits for the mark and the minimum.
        m_monitor->report(false);
        m_overlay->startLaunchIfIdle();
        finishAnimation();
        m_clock->advance(LaunchOverlayController::minimumLaunch);
        QCOMPARE(m_overlay->model()->phase(), Phase::offline);
    }

private Q_SLOTS:
    // Runs once before the first test. The base address decides both what urlForPath returns and
    // whether a failing URL counts as the web app's own.
    void initTestCase() { platform::UserDefaults::standard().setValue("BWAppURL", "http://127.0.0.1:8787"); }

    void init()
    {
        m_web = std::make_shared<FakeWebView::Record>();
        m_clock = std::make_shared<FakeOverlayScheduler>();
        auto monitor = std::make_unique<FakeNetworkMonitor>();
        // Taken before the unique_ptr is moved into the parts, since the moved-from pointer would
        // be null.
        m_monitor = monitor.get();
        LaunchOverlayController::Parts parts;
        parts.webView = std::make_unique<FakeWebView>(m_web);
        parts.scheduler = m_clock;
        parts.monitor = std::move(monitor);
        m_overlay = std::make_unique<LaunchOverlayController>(std::move(parts));
    }

    // Destroys the controller after each test, while the application object still exists.
    void cleanup() { m_overlay.reset(); }

    void coversTheViewFromConstructionWithNothingKnown()
    {
        // The controller starts the monitor itself on construction; no launch is needed for that.
        QVERIFY(m_monitor->started);
        QVERIFY(m_overlay->isVisible());
        QVERIFY(!m_overlay->hasLoadedPage());
        // Idle holds both before the first launch and after a finished one, so the phase alone
        // does not tell whether the overlay covers the view.
        QCOMPARE(m_overlay->model()->phase(), Phase::idle);
        QCOMPARE(m_overlay->model()->launchID(), 0);
        QCOMPARE(m_overlay->gate(), LaunchGate());
    }

    void pageDoneBeforeTheWindowShowsStillPlaysTheMarkAndHoldsTheMinimum()
    {
        // A result that arrives before any phase is stored in the gate but starts nothing.
        finishPage();
        QCOMPARE(m_overlay->gate().outcome, Outcome::loaded);
        QCOMPARE(m_overlay->model()->phase(), Phase::idle);
        QVERIFY(m_overlay->hasLoadedPage());

        m_clock->advance(5s); // the window shows later
        m_overlay->startLaunchIfIdle();
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        QCOMPARE(m_overlay->model()->launchID(), 1);
        QCOMPARE(m_overlay->gate().outcome, Outcome::loaded); // kept

        // The 5 s before the phase count for nothing: 630 + 69 = 699 ms into it the overlay still
        // holds, and the next millisecond completes the 700.
        m_clock->advance(630ms);
        finishAnimation();
        QVERIFY2(m_overlay->isVisible(), qPrintable(describe()));
        m_clock->advance(69ms);
        QVERIFY2(m_overlay->isVisible(), qPrintable(describe()));
        m_clock->advance(1ms);
        QVERIFY2(!m_overlay->isVisible(), qPrintable(describe()));
        // The web view is given the focus once, as the overlay goes.
        QCOMPARE(m_web->focusTaken, 1);
        QTRY_VERIFY(m_overlay->isHostingViewHidden());
        QCOMPARE(m_overlay->model()->phase(), Phase::idle);
    }

    void pageThatFinishesEarlyFadesSevenTenthsAfterThePhaseBegan()
    {
        // The page is done at 300 ms and the mark at 630 ms. Neither restarts the minimum, so the
        // fade begins at 700 ms, counted from the start of the phase.
        m_overlay->startLaunchIfIdle();
        m_clock->advance(300ms);
        finishPage();
        m_clock->advance(330ms);
        finishAnimation();
        m_clock->advanceTo(699ms);
        QVERIFY(m_overlay->isVisible());
        m_clock->advanceTo(700ms);
        QVERIFY(!m_overlay->isVisible());
    }

    // The phase under way when the overlay is first drawn counts its minimum
    // from that frame; the fade starts once that minimum, the page and the
    // mark (0.63 s) are all done.
    void theMinimumCountsFromTheFirstFrameOnScreen_data()
    {
        QTest::addColumn<int>("drawnAt"); // ms into the phase; -1: before it began
        QTest::addColumn<int>("pageAt");
        QTest::addColumn<int>("fadeAt");
        // The expected fade is the latest of three times: page, mark at 630, and first frame plus
        // 700. The second row gives max(200, 630, 300 + 700) = 1000; in the third the page at 1200
        // comes last.
        QTest::newRow("drawn as it begins") << 0 << 300 << 700;
        QTest::newRow("drawn later, page early") << 300 << 200 << 1000;
        QTest::newRow("drawn later, page later still") << 300 << 1200 << 1200;
        QTest::newRow("drawn before it began") << -1 << 200 << 700;
    }
    void theMinimumCountsFromTheFirstFrameOnScreen()
    {
        QFETCH(int, drawnAt);
        QFETCH(int, pageAt);
        QFETCH(int, fadeAt);
        // grab() renders the widget into a pixmap, so the overlay gets a paint, and with it a
        // first frame, without being on screen.
        const auto draw = [this] { m_overlay->overlayView()->grab(); };
        if (drawnAt < 0)
            draw();
        m_overlay->startLaunchIfIdle();
        bool visibleJustBefore = false;
        // Starts as true so that the test fails if the check at fadeAt never runs.
        bool visibleAt = true;
        // In time order; at equal times, in the order given here.
        std::multimap<int, std::function<void()>> events{
            {pageAt, [this] { finishPage(); }},
            {630, [this] { finishAnimation(); }},
            {fadeAt - 1, [&] { visibleJustBefore = m_overlay->isVisible(); }},
            {fadeAt, [&] { visibleAt = m_overlay->isVisible(); }},
        };
        if (drawnAt >= 0)
            events.emplace(drawnAt, draw);
        // advanceTo takes a time on the clock, not a step. The phase began before the clock moved,
        // so these times are also times into the phase. A multimap keeps equal keys in insertion
        // order: at 1200 the page finishes before visibility is read.
        for (const auto& [at, event] : events) {
            m_clock->advanceTo(std::chrono::milliseconds(at));
            event();
        }
        QVERIFY(visibleJustBefore);
        QVERIFY(!visibleAt);
    }

    // What waits for the first frame runs once, from the event loop after
    // the paint, never inside it.
    void workAfterTheFirstFrameRunsOnceAfterThePaint()
    {
        int runs = 0;
        m_overlay->afterDrawn([&runs] { ++runs; });
        m_overlay->startLaunchIfIdle();
        // Shows that the event loop alone does not release the work: there has been no paint yet.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
        m_overlay->overlayView()->grab();
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        m_overlay->overlayView()->grab();
        int later = 0;
        // Work added after the first frame needs no further paint, only the event loop.
        m_overlay->afterDrawn([&later] { ++later; });
        QTRY_COMPARE(later, 1);
        QCOMPARE(runs, 1);
    }

    // What waits for the launch runs when the overlay's fade out has ended,
    // not when the page loads or the fade begins; an offline notice holds it.
    void workAfterTheLaunchWaitsForTheFadeToEnd()
    {
        int runs = 0;
        // Registered before the launch, and kept across the offline phase and the retry that
        // follows it.
        m_overlay->afterLaunch([&runs] { ++runs; });
        launchOffline();
        QCOMPARE(runs, 0);
        m_monitor->report(true); // retries by itself
        finishPage();
        finishAnimation();
        m_clock->advance(LaunchOverlayController::minimumLaunch);
        QVERIFY(!m_overlay->isVisible());
        QCOMPARE(runs, 0); // fading
        QTRY_VERIFY(m_overlay->isHostingViewHidden());
        QCOMPARE(runs, 1);
        int later = 0;
        m_overlay->afterLaunch([&later] { ++later; });
        // With the launch over, new work runs inside the call itself, so no waiting check is
        // needed.
        QCOMPARE(later, 1);

        // The notice returning and leaving again does not count as another launch: the work that
        // already ran stays at one run.
        failPage(engineError(internetDisconnected)); // the notice again, then gone again
        finishPage();
        QTRY_VERIFY(m_overlay->isHostingViewHidden());
        QCOMPARE(runs, 1);
    }

    void watchdogCountsTheAnimationFinishedAfterOneAndAHalfSeconds()
    {
        // The mark's end is never reported here. Page and minimum are done by 700 ms, so only the
        // mark holds the overlay until the watchdog at 1500 ms.
        m_overlay->startLaunchIfIdle();
        m_clock->advance(200ms);
        finishPage();
        m_clock->advanceTo(1499ms);
        QVERIFY(!m_overlay->gate().animationFinished);
        QVERIFY(m_overlay->isVisible());
        m_clock->advanceTo(1500ms);
        QVERIFY(!m_overlay->isVisible());
    }

    void pageThatNeverAnswersKeepsTheMarkUntilItsLoadFails()
    {
        m_overlay->startLaunchIfIdle();
        // Past the watchdog and the minimum, only the outcome is missing. Nothing in the gate
        // gives up on the page by itself, so even at 60 s the mark stays.
        m_clock->advance(2s);
        QVERIFY(m_overlay->gate().animationFinished);
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        m_clock->advance(58s);
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        // The other two conditions were met long ago, so the notice appears at once, without
        // moving the clock.
        failPage(WebLoadError::loadTimeout());
        QCOMPARE(m_overlay->model()->phase(), Phase::offline);
    }

    // While the overlay covers the view, every failure counts.
    void anyFailureDuringLaunchEndsInTheNotice()
    {
        m_overlay->startLaunchIfIdle();
        // The same code leaves a loaded page uncovered after the launch; here there is no page
        // behind the overlay to return to.
        failPage(engineError(invalidURL));
        QCOMPARE(m_overlay->gate().outcome, Outcome::offline);
        finishAnimation();
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        m_clock->advance(700ms);
        QCOMPARE(m_overlay->model()->phase(), Phase::offline);
        QVERIFY(m_overlay->isVisible());
    }

    void offlineAtLaunchShowsTheNoticeThenRetriesWhenTheNetworkReturns()
    {
        const QString dashboard = QStringLiteral("http://127.0.0.1:8787/inbox");
        // The failure comes before the phase, and its URL must survive until the retry.
        failPage(engineError(internetDisconnected, QUrl(dashboard)));
        m_monitor->report(false);
        QCOMPARE(m_overlay->gate().outcome, Outcome::offline);
        m_overlay->startLaunchIfIdle();
        finishAnimation();
        m_clock->advance(699ms);
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        m_clock->advance(1ms);
        QCOMPARE(m_overlay->model()->phase(), Phase::offline);
        // Starting a phase loads nothing; only a retry makes the controller load.
        QVERIFY(m_web->loads.isEmpty());

        m_monitor->report(false); // no change
        QCOMPARE(m_overlay->model()->phase(), Phase::offline);
        m_monitor->report(true);
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        QCOMPARE(m_overlay->model()->launchID(), 2);
        // A retry clears the outcome and the finished mark, so the second phase has to earn all
        // its conditions again.
        QCOMPARE(m_overlay->gate(), LaunchGate());
        QCOMPARE(m_web->loads, QList<QUrl>{QUrl(dashboard)}); // the last failing in-app URL

        finishPage();
        finishAnimation();
        m_clock->advance(700ms);
        QVERIFY(!m_overlay->isVisible());
    }

    void firstNetworkReportOfReachableRetriesAnOfflineNotice()
    {
        m_overlay->startLaunchIfIdle();
        failPage(engineError(internetDisconnected));
        finishAnimation();
        m_clock->advance(700ms);
        QCOMPARE(m_overlay->model()->phase(), Phase::offline);
        // The monitor has not reported before, so its first "reachable" counts as a change
        // although no loss was ever reported.
        m_monitor->report(true);
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        QCOMPARE(m_web->loads, QList<QUrl>{urlForPath("/")});
        // A second "reachable" is no change and starts nothing.
        m_monitor->report(true);
        QCOMPARE(m_web->loads.size(), 1);
    }

    void retryLoadsTheRootWhenTheFailingURLIsNotTheWebApps()
    {
        // The failing URL is on another host, so the retry must not send the web view back there.
        failPage(engineError(internetDisconnected, QUrl("https://elsewhere.example/page")));
        launchOffline();
        m_overlay->model()->onRetry();
        QCOMPARE(m_web->loads, QList<QUrl>{urlForPath("/")});
    }

    void retryOutsideTheNoticeDoesNothing()
    {
        // The guard is the phase: a retry while launching neither raises the launch ID nor loads.
        m_overlay->startLaunchIfIdle();
        m_overlay->model()->onRetry();
        QCOMPARE(m_overlay->model()->launchID(), 1);
        QVERIFY(m_web->loads.isEmpty());
    }

    void retryWithTheWebViewGoneStartsAPhaseAndLoadsNothing()
    {
        launchOffline();
        // The phase begins whether or not there is a web view left to load into.
        m_web->exists = false;
        m_overlay->model()->onRetry();
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        QVERIFY(m_web->loads.isEmpty());
    }

    void lateReportsOfAnEarlierPhaseChangeNothing()
    {
        launchOffline();
        const int firstLaunch = m_overlay->model()->launchID();
        m_overlay->model()->onRetry();
        // The retry made launch 2 current, so this report for launch 1 must not finish the new
        // mark.
        m_overlay->model()->onAnimationFinished(firstLaunch);
        // The first phase began 700 ms earlier. Had its watchdog survived, it would fire 800 ms
        // into this phase, and two timers would be pending.
        QVERIFY(!m_overlay->gate().animationFinished);
        // Only the new phase's watchdog is waiting.
        QCOMPARE(m_clock->pendingCount(), 1);
        finishPage();
        m_clock->advance(1499ms);
        QVERIFY(m_overlay->isVisible());
        m_clock->advance(1ms);
        QVERIFY(!m_overlay->isVisible());
    }

    void aFinishedPageDismissesTheNotice()
    {
        launchOffline();
        failPage(engineError(internetDisconnected)); // stays
        QCOMPARE(m_overlay->model()->phase(), Phase::offline);
        // No new mark report and no clock step follow: a page that finishes behind the notice
        // takes it away directly.
        finishPage();
        QVERIFY(!m_overlay->isVisible());
        QTRY_VERIFY(m_overlay->isHostingViewHidden());
        QCOMPARE(m_overlay->model()->phase(), Phase::idle);
    }

    void afterLaunchFailures_data()
    {
        // Once a page has loaded, the error code decides: connection failures bring the notice
        // back, other failures leave the page in view.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("showsNotice");
        QTest::newRow("internet disconnected") << internetDisconnected << true;
        QTest::newRow("connection refused") << -102 << true;
        QTest::newRow("invalid URL") << invalidURL << false;
        QTest::newRow("certificate invalid") << -207 << false;
    }

    void afterLaunchFailures()
    {
        QFETCH(int, code);
        QFETCH(bool, showsNotice);
        launchAndLoad();
        failPage(engineError(code));
        QCOMPARE(m_overlay->isVisible(), showsNotice);
        QCOMPARE(m_overlay->model()->phase(), showsNotice ? Phase::offline : Phase::idle);
        if (showsNotice)
            QTRY_COMPARE(m_overlay->overlayView()->overlayOpacity(), 1.0);
    }

    void afterLaunchLosingTheNetworkAloneChangesNothing()
    {
        launchAndLoad();
        // With a page loaded, reachability neither covers nor reloads it. The return of the
        // network triggers a retry only while the notice is up.
        m_monitor->report(false);
        m_monitor->report(true);
        QVERIFY(!m_overlay->isVisible());
        QVERIFY(m_web->loads.isEmpty());
    }

    void networkLossOnlyCountsWhileNothingIsKnown()
    {
        m_overlay->startLaunchIfIdle();
        // The mark is not finished, so the phase is still running when the loss is reported; the
        // known outcome must not be overwritten.
        finishPage();
        m_monitor->report(false);
        QCOMPARE(m_overlay->gate().outcome, Outcome::loaded);
    }

    void anOfflineFailureDuringTheFadeOutKeepsTheOverlay()
    {
        m_overlay->startLaunchIfIdle();
        finishPage();
        finishAnimation();
        m_clock->advance(700ms);
        QVERIFY(!m_overlay->isVisible());
        // The first fade has begun but the event loop has not run, so its end is still to come.
        // That end must no longer hide the hosting view or reset the phase.
        failPage(engineError(internetDisconnected));
        QVERIFY(m_overlay->isVisible());
        QTRY_COMPARE(m_overlay->overlayView()->overlayOpacity(), 1.0);
        QTest::qWait(300); // past where the first fade would have ended
        QVERIFY(!m_overlay->isHostingViewHidden());
        QCOMPARE(m_overlay->model()->phase(), Phase::offline);
    }

    void returnAndClickOnTheNoticeRetry_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Return") << true;
        QTest::newRow("click") << false;
    }

    void returnAndClickOnTheNoticeRetry()
    {
        QFETCH(bool, byKey);
        QWidget window;
        window.resize(800, 600);
        // Focus and key events need a real, exposed window, so the overlay's host is placed in one
        // before the notice appears.
        m_overlay->hostingView()->setParent(&window);
        m_overlay->hostingView()->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        launchOffline();
        OfflineView* notice = m_overlay->overlayView()->offlineView();
        QVERIFY(notice);
        // The notice gives its button the focus by itself, which is what lets Return work without
        // a click first.
        QTRY_VERIFY(notice->retryButton()->hasFocus());

        if (byKey)
            QTest::keyClick(notice->retryButton(), Qt::Key_Return);
        else
            QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
        // Key and click must have the same effect: one new phase and one load.
        QCOMPARE(m_overlay->model()->phase(), Phase::launching);
        QCOMPARE(m_overlay->model()->launchID(), 2);
        QCOMPARE(m_web->loads.size(), 1);
        // Once more while launching: nothing.
        if (byKey)
            QTest::keyClick(&window, Qt::Key_Return);
        else
            QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
        QCOMPARE(m_overlay->model()->launchID(), 2);
        QCOMPARE(m_web->loads.size(), 1);
        // A QWidget deletes its children when destroyed, so the host is taken out before the local
        // window goes out of scope.
        m_overlay->hostingView()->setParent(nullptr);
    }

    void themeFollowsTheShellTheme()
    {
        m_overlay->applyTheme();
        // QColor ignores the alpha bits of a plain RGB value, so the expected background is
        // opaque.
        QCOMPARE(m_overlay->model()->background(), QColor(0xF5F1E8));
        QVERIFY(!m_overlay->model()->isDark());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// it, below.
QTEST_MAIN(TestLaunchOverlayController)
#include "tst_launch_overlay_controller.moc"
