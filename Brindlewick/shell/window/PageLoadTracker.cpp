#include "Brindlewick/shell/window/PageLoadTracker.h"

#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"

PageLoadTracker::PageLoadTracker(BWWebView* webView)
{
    // The tracker lives as long as the window controller, which outlives the view.
    webView->policy()->onDidFinish = [this] { m_hasLoadedPage = true; };
}
