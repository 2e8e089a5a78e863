/*
 * Builds a factory that gives each store it is called with a sync on a new page adapter; it holds
 * the view weakly, as the view may be destroyed before a call.
 */
#include "Brindlewick/shell/session/WebSessionBridge.h"

#include "Brindlewick/shell/session/WebSessionSync.h"

#include <QPointer>
#include <QWebEngineView>

SnapshotRefresher::BridgeFactory webSessionBridgeFor(QWebEngineView* view)
{
    return [view = QPointer<QWebEngineView>(view)](
               std::shared_ptr<BWSessionStore> store) -> std::shared_ptr<SessionBridging> {
        if (!view)
            return nullptr;
        // The page owns its adapter; the sync follows it weakly.
        auto* page = new WebEngineSessionPage(view->page());
        return std::make_shared<WebSessionSync>(page, std::move(store));
    };
}
