/*
 * Records the first finished load and runs the work that waited for it, in the order it was
 * queued.
 */
#include "Brindlewick/shell/window/PageLoadTracker.h"

#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"

#include <QTimer>

void PageLoadTracker::cover(BWWebView* webView)
{
    // The tracker lives as long as the window controller, which outlives the view.
    webView->policy()->onDidFinish = [this] {
        m_hasLoadedPage = true;
        // The list is emptied before the loop, so a later finish cannot run the same work twice.
        for (std::function<void()>& work : std::exchange(m_afterLaunch, {}))
            work();
    };
}

void PageLoadTracker::afterDrawn(std::function<void()> work)
{
    QTimer::singleShot(0, std::move(work));
}

void PageLoadTracker::afterLaunch(std::function<void()> work)
{
    if (m_hasLoadedPage)
        work();
    else
        m_afterLaunch.push_back(std::move(work));
}
