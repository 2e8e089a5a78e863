#pragma once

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
};
