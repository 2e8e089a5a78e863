#include "Brindlewick/shell/bridge/WeakScriptMessageHandler.h"

#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/web/BWWebView.h"

WeakScriptMessageHandler::WeakScriptMessageHandler(DesktopBridge* target, BWWebView* view, QObject* parent)
    : QObject(parent)
    , m_target(target)
    , m_view(view)
{
}

void WeakScriptMessageHandler::postMessage(const QString& json)
{
    if (!m_target || !m_view)
        return;
    // The page's URL now, not the one the view was created with: the page
    // may have navigated to another origin since.
    m_target->didReceiveScriptMessage(json, m_view->page()->url(), m_view);
}
