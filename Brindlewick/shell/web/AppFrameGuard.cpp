/*
 * Checks each document request against its initiator and lets it through, blocks it or redirects
 * it; m_replacement carries the redirect target from one call to the next.
 */
#include "Brindlewick/shell/web/AppFrameGuard.h"

#include "Brindlewick/shell/web/AppLocation.h"

#include <QWebEnginePage>

AppFrameGuard::AppFrameGuard(QWebEnginePage* page)
    : QWebEngineUrlRequestInterceptor(page)
    , m_page(page)
{
}

bool AppFrameGuard::allowsDocument(const QUrl& url, const QUrl& initiator)
{
    if (!isAppHost(url) || initiator.isEmpty())
        return true;
    return isAppHost(initiator);
}

void AppFrameGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QWebEngineUrlRequestInfo::ResourceType type = info.resourceType();
    if (type != QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        && type != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        return;
    if (allowsDocument(info.requestUrl(), info.initiator()))
        return;
    if (type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame) {
        info.block(true);
        return;
    }
    if (!m_replacement.isEmpty() && info.requestUrl() == m_replacement) {
        // Cleared at once, so the exemption covers one request; without the exemption the
        // redirected load would be refused and redirected again.
        m_replacement.clear();
        return;
    }
    const QUrl shown = m_page ? m_page->url() : QUrl();
    // Falls back to appURL when the page is gone or shows something foreign.
    m_replacement = isAppHost(shown) ? shown : appURL();
    info.redirect(m_replacement);
}
