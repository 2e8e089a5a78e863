/*
 * Adapts a web engine page to the session page interface: the page's load signals update a flag
 * and are passed on, and calls are forwarded while the page exists. The page is also this object's
 * parent, so it deletes the adapter with itself.
 */
#include "Brindlewick/shell/session/SessionPage.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

WebEngineSessionPage::WebEngineSessionPage(QWebEnginePage* page)
    : SessionPage(page)
    , m_page(page)
{
    // A load already under way has sent its loadStarted before this connection, so the starting
    // state is read directly.
    m_loading = page->isLoading();
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        // The flag changes before the signal, so a slot that asks isLoading() gets the new state.
        m_loading = true;
        Q_EMIT loadingChanged(true);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        m_loading = false;
        Q_EMIT loadingChanged(false);
    });
    connect(page, &QWebEnginePage::urlChanged, this, &SessionPage::urlChanged);
}

QUrl WebEngineSessionPage::url() const
{
    return m_page ? m_page->url() : QUrl();
}

void WebEngineSessionPage::evaluate(const QString& script, std::function<void(const QVariant&)> done)
{
    // Here `done` is dropped without a call.
    if (!m_page)
        return;
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, std::move(done));
}

void WebEngineSessionPage::addDocumentStartScript(const QString& name, const QString& source)
{
    if (!m_page)
        return;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);
}
