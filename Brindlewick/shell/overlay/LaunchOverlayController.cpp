/*
 * Decides when the overlay over the web view shows, what it shows and when it goes. Load reports,
 * the mark's end and the network path arrive as callbacks that record what they learn in `m_gate`
 * or the model; evaluate() then ends a launching phase through dismiss() or showOffline(). The
 * model carries phase and launch ID to the view, whose signals and callbacks lead back here.
 * `m_isVisible` turns false as soon as a fade-out begins and `m_hostingHidden` true at its end, so
 * a presentation in between can take the fade over.
 */
#include "Brindlewick/shell/overlay/LaunchOverlayController.h"

#include "Brindlewick/shell/overlay/CoveredWebViewing.h"
#include "Brindlewick/shell/overlay/LaunchMarkView.h"
#include "Brindlewick/shell/overlay/LaunchOverlayView.h"
#include "Brindlewick/shell/overlay/NetworkMonitor.h"
#include "Brindlewick/shell/overlay/OfflineErrors.h"
#include "Brindlewick/shell/overlay/OverlayScheduler.h"
#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/window/ShellTheme.h"
#include "platform/DesktopSettings.h"

using Phase = LaunchOverlayModel::Phase;
using Outcome = LaunchGate::Outcome;

LaunchOverlayController::LaunchOverlayController(Parts parts, QObject* parent)
    : QObject(parent)
    , m_webView(std::move(parts.webView))
    , m_scheduler(std::move(parts.scheduler))
    , m_monitor(std::move(parts.monitor))
    , m_model(new LaunchOverlayModel(ShellTheme::current().isDark(), ShellTheme::current().backgroundColor(), this))
    , m_view(new LaunchOverlayView(m_model, std::move(parts.reduceMotion)))
{
    // The callbacks are held by other objects and may be called late, so they refer to the
    // controller weakly.
    QPointer<LaunchOverlayController> weak(this);
    m_model->onRetry = [weak] {
        if (weak)
            weak->retry();
    };
    m_model->onAnimationFinished = [weak](int launchID) {
        if (weak)
            weak->animationDidFinish(launchID);
    };
    m_webView->setLoadHandlers(
        [weak] {
            if (weak)
                weak->pageDidFinish();
        },
        [weak](const WebLoadError& error) {
            if (weak)
                weak->pageDidFail(error);
        });
    connect(m_monitor.get(), &NetworkMonitor::pathChanged, this, &LaunchOverlayController::pathDidChange);
    connect(m_view, &LaunchOverlayView::drawn, this, &LaunchOverlayController::viewWasDrawn);
    // Started last, so that the first report finds pathDidChange() connected.
    m_monitor->start();
}

LaunchOverlayController::~LaunchOverlayController()
{
    // Cleared first: a load report must not reach a controller whose members are being destroyed.
    m_webView->setLoadHandlers({}, {});
    if (m_view && !m_view->parent())
        delete m_view;
}

std::unique_ptr<LaunchOverlaying> LaunchOverlayController::forMainWindow()
{
    Parts parts;
    parts.webView = CoveredWebViewing::forMainWindow();
    parts.scheduler = OverlayScheduler::main();
    parts.monitor = NetworkMonitor::system();
    parts.reduceMotion = [] { return platform::DesktopSettings::shared().reducesMotion(); };
    return std::make_unique<LaunchOverlayController>(std::move(parts));
}

QWidget* LaunchOverlayController::hostingView()
{
    return m_view;
}

LaunchOverlayView* LaunchOverlayController::overlayView() const
{
    return m_view;
}

void LaunchOverlayController::cover(BWWebView* webView)
{
    m_webView->cover(webView);
}

void LaunchOverlayController::afterDrawn(std::function<void()> work)
{
    // Queued even when it can run now, so that work added earlier stays ahead of it. With the view
    // gone no first paint will come, so there is nothing to wait for.
    m_afterDrawn.push_back(std::move(work));
    if (m_wasDrawn || !m_view)
        runAfterDrawn();
}

// Runs again on the mark's signals while its frames are not ready. The list is emptied before its
// work is posted, so a second call finds nothing to run twice.
void LaunchOverlayController::runAfterDrawn()
{
    // The engine's start forks the application's process, which holds the
    // mark's painting off the GUI thread still: it waits for the frames.
    LaunchMarkView* mark = m_view ? m_view->markView() : nullptr;
    if (mark && !mark->isPaintedAhead()) {
        // Unique, because several calls may wait on the same mark; queued, so that after
        // `destroyed` the check runs from the event loop, when the mark is gone. A mark replaced
        // before it was painted ahead still releases the work that way.
        const auto once = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
        connect(mark, &LaunchMarkView::paintedAhead, this, &LaunchOverlayController::runAfterDrawn, once);
        connect(mark, &QObject::destroyed, this, &LaunchOverlayController::runAfterDrawn, once);
        return;
    }
    // After the frame has gone to the screen, which the paint precedes.
    for (std::function<void()>& work : std::exchange(m_afterDrawn, {}))
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// The launch ends with the first completed fade-out, so an offline notice and its retries keep the
// work waiting. After that it runs within this call.
void LaunchOverlayController::afterLaunch(std::function<void()> work)
{
    if (m_launchEnded)
        work();
    else
        m_afterLaunch.push_back(std::move(work));
}

void LaunchOverlayController::viewWasDrawn()
{
    if (m_wasDrawn)
        return;
    m_wasDrawn = true;
    // The user sees the phase from here: its minimum counts from here.
    if (m_model->phase() == Phase::launching) {
        // Replaces the start taken in startLaunch(): a phase begun at 0 ms and first painted at
        // 300 ms lasts until 1000 ms at least, not 700. A timer already set was measured from the
        // older start, so evaluate() sets it anew.
        m_phaseStart = m_scheduler->now();
        if (m_pendingEvaluation)
            evaluate();
    }
    runAfterDrawn();
}

void LaunchOverlayController::applyTheme()
{
    m_model->setTheme(ShellTheme::current().isDark(), ShellTheme::current().backgroundColor());
}

void LaunchOverlayController::startLaunchIfIdle()
{
    if (m_model->phase() == Phase::idle)
        startLaunch(false);
}

void LaunchOverlayController::startLaunch(bool resetOutcome)
{
    // Reset before the model is touched: its signals build the mark at once, and with reduced
    // motion the mark may report its end before setPhase() returns.
    m_gate.animationFinished = false;
    if (resetOutcome)
        m_gate.outcome = Outcome::pending;
    m_phaseStart = m_scheduler->now();
    // The ID goes first. From idle or offline the view ignores the new ID until the phase changes,
    // then builds one mark under it; the other way round it would build a mark for the old ID and
    // replace it straight away.
    m_model->nextLaunch();
    m_model->setPhase(Phase::launching);
    present();

    const int launchID = m_model->launchID();
    QPointer<LaunchOverlayController> weak(this);
    m_animationWatchdog = m_scheduler->after(animationWatchdog, [weak, launchID] {
        if (weak)
            weak->animationDidFinish(launchID);
    });
}

void LaunchOverlayController::animationDidFinish(int launchID)
{
    // Both the mark and the watchdog report here, so the second report of a phase is dropped, as
    // is one from an earlier launch ID or after the phase has ended.
    if (launchID != m_model->launchID() || m_model->phase() != Phase::launching || m_gate.animationFinished)
        return;
    m_gate.animationFinished = true;
    m_animationWatchdog.reset();
    evaluate();
}

// Called after every new fact; whichever of outcome and animation end comes last gets past the
// first check.
void LaunchOverlayController::evaluate()
{
    if (!m_isVisible || m_model->phase() != Phase::launching || !m_phaseStart || m_gate.outcome == Outcome::pending
        || !m_gate.animationFinished)
        return;
    // With 520 ms gone the timer gets the remaining 180 ms; with 900 ms gone the difference of
    // -200 is raised to 0 and the phase ends now.
    const auto remaining = std::max(minimumLaunch - (m_scheduler->now() - *m_phaseStart), std::chrono::milliseconds(0));
    m_pendingEvaluation.reset();
    if (remaining.count() == 0) {
        if (m_gate.outcome == Outcome::loaded)
            dismiss();
        else
            showOffline();
        return;
    }
    QPointer<LaunchOverlayController> weak(this);
    // Evaluates afresh instead of keeping today's answer: a load report during the wait can still
    // change the outcome.
    m_pendingEvaluation = m_scheduler->after(remaining, [weak] {
        if (weak)
            weak->evaluate();
    });
}

void LaunchOverlayController::present()
{
    // Still goes on while a fade-out is running, since `m_isVisible` is already false then; the
    // fade back to 1 takes over from it.
    if (m_isVisible && !m_hostingHidden)
        return;
    m_isVisible = true;
    m_hostingHidden = false;
    if (m_view) {
        m_view->show();
        m_view->raise();
        m_view->fadeTo(1, {});
    }
}

void LaunchOverlayController::dismiss()
{
    if (!m_isVisible)
        return;
    m_isVisible = false;
    m_pendingEvaluation.reset();
    m_animationWatchdog.reset();
    m_webView->takeKeyboardFocus();
    if (!m_view)
        return;
    QPointer<LaunchOverlayController> weak(this);
    m_view->fadeTo(0, [weak] {
        if (!weak || weak->m_isVisible)
            return; // presented again meanwhile
        weak->m_hostingHidden = true;
        if (weak->m_view)
            weak->m_view->hide();
        // Idle only once hidden, so that the mark or notice stays in place while the whole overlay
        // fades.
        weak->m_model->setPhase(Phase::idle);
        if (weak->m_launchEnded)
            return;
        weak->m_launchEnded = true;
        for (std::function<void()>& work : std::exchange(weak->m_afterLaunch, {}))
            work();
    });
}

void LaunchOverlayController::showOffline()
{
    m_pendingEvaluation.reset();
    m_animationWatchdog.reset();
    // The phase changes before present() and the focus call, so the notice and its button already
    // exist when they are needed.
    m_model->setPhase(Phase::offline);
    present();
    if (m_view)
        m_view->takeKeyboardFocus();
}

void LaunchOverlayController::retry()
{
    if (m_model->phase() != Phase::offline)
        return;
    // The outcome goes back to pending; the failure that brought up the notice would otherwise end
    // the new phase too.
    startLaunch(true);
    if (!m_webView->exists())
        return;
    // The failed page is tried again only if it was on the app's host; otherwise the app's "/" is
    // loaded.
    const bool failedOnApp = m_lastFailingURL.isValid() && isAppHost(m_lastFailingURL);
    m_webView->load(failedOnApp ? m_lastFailingURL : urlForPath(QStringLiteral("/")));
}

void LaunchOverlayController::pageDidFinish()
{
    m_hasLoadedPage = true;
    if (!m_isVisible)
        return;
    switch (m_model->phase()) {
    // Nothing to end yet: the outcome is kept for startLaunchIfIdle(), which does not reset it.
    case Phase::idle:
        m_gate.outcome = Outcome::loaded;
        break;
    case Phase::launching:
        m_gate.outcome = Outcome::loaded;
        evaluate();
        break;
    case Phase::offline:
        dismiss();
        break;
    }
}

void LaunchOverlayController::pageDidFail(const WebLoadError& error)
{
    // Noted even when the overlay is hidden, for a later retry(); an error without a URL leaves
    // the earlier one standing.
    if (error.failingURL.isValid())
        m_lastFailingURL = error.failingURL;
    if (!m_isVisible) {
        if (isOfflineError(error))
            showOffline();
        return;
    }
    // While the overlay covers the view every failure counts, not only
    // offline ones: the page is not there to be shown.
    switch (m_model->phase()) {
    case Phase::idle:
        m_gate.outcome = Outcome::offline;
        break;
    case Phase::launching:
        m_gate.outcome = Outcome::offline;
        evaluate();
        break;
    case Phase::offline:
        break;
    }
}

void LaunchOverlayController::pathDidChange(bool satisfied)
{
    const std::optional<bool> previous = m_pathSatisfied;
    m_pathSatisfied = satisfied;
    if (satisfied) {
        // An empty `previous` does not equal true, so a first report of a usable path can also
        // retry; a repeated one does nothing.
        if (previous == true)
            return;
        if (m_isVisible && m_model->phase() == Phase::offline)
            retry();
        return;
    }
    // Once a page has loaded, losing the path alone brings up no notice; a failed load does.
    // Before that it counts as the outcome, unless one is already known.
    if (m_hasLoadedPage)
        return;
    if (m_isVisible && m_model->phase() != Phase::offline && m_gate.outcome == Outcome::pending) {
        m_gate.outcome = Outcome::offline;
        evaluate();
    }
}
