#pragma once

#include "Brindlewick/shell/overlay/LaunchGate.h"
#include "Brindlewick/shell/overlay/LaunchOverlayModel.h"
#include "Brindlewick/shell/window/LaunchOverlaying.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BWWebView;
class CoveredWebViewing;
class LaunchOverlayView;
class NetworkMonitor;
class OverlayScheduler;
class OverlayTimer;
struct WebLoadError;

// Covers the main window's web view until the web app has loaded: the
// theme's background from the start, the brand-mark animation from the
// window's first showing, then a fade once the page has loaded, or the
// offline notice with "Try Again" when it could not be reached. After launch
// the notice comes back whenever a main-frame load fails for lack of network,
// and it retries by itself when the network returns.
//
// A launching phase ends only when both the page's outcome and the end of
// the animation (or its 1.5 s watchdog) are known, and never before 0.7 s;
// for the phase that begins before the overlay was ever drawn, 0.7 s from
// its first frame on screen, so that the engine can start behind it.
// Late reports (an animation of an earlier phase, an earlier watchdog) change
// nothing. Main thread only; owned by the main window's controller.
class LaunchOverlayController : public QObject, public LaunchOverlaying {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds animationWatchdog{1500};
    static constexpr std::chrono::milliseconds minimumLaunch{700};

    struct Parts {
        std::unique_ptr<CoveredWebViewing> webView;
        std::shared_ptr<OverlayScheduler> scheduler;
        std::unique_ptr<NetworkMonitor> monitor;
        // The desktop asks for less motion: the mark shows finished at once.
        std::function<bool()> reduceMotion = [] { return false; };
    };

    // Watches the loads of the web view, from the first one on.
    explicit LaunchOverlayController(Parts parts, QObject* parent = nullptr);
    ~LaunchOverlayController() override;

    // The production overlay of the main window's web view, given to it once
    // made: the main thread's timers, the desktop's reachability and motion
    // preference.
    static std::unique_ptr<LaunchOverlaying> forMainWindow();

    // Begins a launching phase; `resetOutcome` false keeps an outcome already
    // known (a page that finished before the window was shown).
    void startLaunch(bool resetOutcome);

    bool hasLoadedPage() const override { return m_hasLoadedPage; }
    bool isVisible() const override { return m_isVisible; }
    bool isOffline() const override { return m_model->phase() == LaunchOverlayModel::Phase::offline; }
    void startLaunchIfIdle() override;
    void applyTheme() override;
    QWidget* hostingView() override;
    void cover(BWWebView* webView) override;
    void afterDrawn(std::function<void()> work) override;
    void afterLaunch(std::function<void()> work) override;

    LaunchOverlayModel* model() const { return m_model; }
    LaunchOverlayView* overlayView() const;
    LaunchGate gate() const { return m_gate; }
    // The overlay's widget is hidden (after a fade out has ended).
    bool isHostingViewHidden() const { return m_hostingHidden; }
    std::optional<bool> pathSatisfied() const { return m_pathSatisfied; }

private:
    void present();
    void dismiss();
    void showOffline();
    void evaluate();
    void retry();
    void animationDidFinish(int launchID);
    void pageDidFinish();
    void pageDidFail(const WebLoadError& error);
    void pathDidChange(bool satisfied);
    void viewWasDrawn();
    void runAfterDrawn();

    std::unique_ptr<CoveredWebViewing> m_webView;
    std::shared_ptr<OverlayScheduler> m_scheduler;
    std::unique_ptr<NetworkMonitor> m_monitor;
    LaunchOverlayModel* m_model;
    // Parented to the main window once laid out; deleted here only if not.
    QPointer<LaunchOverlayView> m_view;
    LaunchGate m_gate;
    std::optional<std::chrono::milliseconds> m_phaseStart;
    std::unique_ptr<OverlayTimer> m_pendingEvaluation;
    std::unique_ptr<OverlayTimer> m_animationWatchdog;
    bool m_isVisible = true;
    bool m_hostingHidden = false;
    QUrl m_lastFailingURL;
    std::optional<bool> m_pathSatisfied;
    bool m_hasLoadedPage = false;
    bool m_wasDrawn = false;
    bool m_launchEnded = false;
    std::vector<std::function<void()>> m_afterDrawn;
    std::vector<std::function<void()>> m_afterLaunch;
};
