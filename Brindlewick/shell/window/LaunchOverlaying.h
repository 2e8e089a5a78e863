#pragma once

#include <functional>

class BWWebView;
class QWidget;

// What the main window needs of the launch and offline overlay that covers
// the web view. The overlay controller implements it; until it exists,
// `PageLoadTracker` stands in and covers nothing.
class LaunchOverlaying {
public:
    virtual ~LaunchOverlaying() = default;

    // A navigation of the web view has finished at least once.
    virtual bool hasLoadedPage() const = 0;
    // The overlay is shown or being shown.
    virtual bool isVisible() const = 0;
    // It shows the offline notice.
    virtual bool isOffline() const = 0;
    // The window's first showing: start the launch animation unless a phase
    // is already under way, keeping a load outcome already recorded.
    virtual void startLaunchIfIdle() = 0;
    // Repaint with the theme's background and darkness.
    virtual void applyTheme() = 0;
    // The view laid over the web view, or none.
    virtual QWidget* hostingView() = 0;
    // The web view under it, made after the overlay so that the overlay is
    // on screen while the engine starts; called once.
    virtual void cover(BWWebView* webView) = 0;
    // Runs `work` once, from the event loop, after the overlay has first been
    // drawn on screen and anything it draws off the GUI thread has what it
    // needs (soon, when it has been or draws nothing).
    virtual void afterDrawn(std::function<void()> work) = 0;
    // Runs `work` once, when the first launch has ended: the overlay has
    // faded away from the loaded page (at once, when it has).
    virtual void afterLaunch(std::function<void()> work) = 0;
};
