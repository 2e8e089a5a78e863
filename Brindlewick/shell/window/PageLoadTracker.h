#pragma once

#include "Brindlewick/shell/window/LaunchOverlaying.h"

#include <vector>

// The stand-in for the launch overlay: shows nothing, and only remembers
// whether the web view has finished a load; its launch ends with that load.
class PageLoadTracker : public LaunchOverlaying {
public:

    bool hasLoadedPage() const override { return m_hasLoadedPage; }
    bool isVisible() const override { return false; }
    bool isOffline() const override { return false; }
    void startLaunchIfIdle() override { }
    void applyTheme() override { }
    QWidget* hostingView() override { return nullptr; }
    void cover(BWWebView* webView) override;
    void afterDrawn(std::function<void()> work) override;
    void afterLaunch(std::function<void()> work) override;

private:
    bool m_hasLoadedPage = false;
    std::vector<std::function<void()>> m_afterLaunch;
};
