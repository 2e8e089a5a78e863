#pragma once

#include "Brindlewick/shell/window/LaunchOverlaying.h"

class BWWebView;

// The stand-in for the launch overlay: shows nothing, and only remembers
// whether the web view has finished a load.
class PageLoadTracker : public LaunchOverlaying {
public:
    explicit PageLoadTracker(BWWebView* webView);

    bool hasLoadedPage() const override { return m_hasLoadedPage; }
    bool isVisible() const override { return false; }
    bool isOffline() const override { return false; }
    void startLaunchIfIdle() override { }
    void applyTheme() override { }
    QWidget* hostingView() override { return nullptr; }

private:
    bool m_hasLoadedPage = false;
};
