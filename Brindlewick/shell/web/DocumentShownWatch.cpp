/*
 * Turns the engine's load reports into at most one signal per load, sent once the document is
 * marked as drawn or the bound has passed. A start report arms the watch, the document's arrival
 * starts the poll and the bound, and whichever gives a result first stops both through the same
 * report. The mark is set and read in the application world, apart from the page's own scripts.
 */
#include "Brindlewick/shell/web/DocumentShownWatch.h"

#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

namespace {

const QString markName = QStringLiteral("__brindlewickDocumentShown");

} // namespace

DocumentShownWatch::DocumentShownWatch(QWebEnginePage* page)
    : QObject(page)
    , m_page(page)
{
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &DocumentShownWatch::ask);
    m_bound.setSingleShot(true);
    m_bound.setInterval(bound);
    connect(&m_bound, &QTimer::timeout, this, &DocumentShownWatch::report);
}

QWebEngineScript DocumentShownWatch::userScript()
{
    // Injected when the DOM is parsed; the animation frame's callback runs
    // just before the frame is drawn, the task after it once it has been.
    // The engine's own pages (a failed load's) are never marked.
    QWebEngineScript script;
    script.setName(QStringLiteral("brindlewick-document-shown"));
    script.setSourceCode(QStringLiteral("if (/^https?:$/.test(location.protocol)) requestAnimationFrame(function () {"
                                        " setTimeout(function () { window.%1 = true; }, 0); });")
                             .arg(markName));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    return script;
}

void DocumentShownWatch::loadingChanged(const QWebEngineLoadingInfo& info)
{
    // An end moves the count on just as a start does, so an answer still on its way no longer
    // matches.
    ++m_load;
    m_poll.stop();
    m_bound.stop();
    m_arrived = false;
    m_armed = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
}

void DocumentShownWatch::documentArrived()
{
    if (!m_armed || m_arrived)
        return;
    m_arrived = true;
    m_poll.start();
    m_bound.start();
    ask();
}

void DocumentShownWatch::ask()
{
    // The script's answer comes later, when this object may be gone.
    const QPointer<DocumentShownWatch> self(this);
    const quint64 load = m_load;
    m_page->runJavaScript(QStringLiteral("window.%1 === true").arg(markName), QWebEngineScript::ApplicationWorld,
                          [self, load](const QVariant& result) {
                              if (self && self->m_load == load && self->m_arrived && result.toBool())
                                  self->report();
                          });
}

void DocumentShownWatch::report()
{
    if (!m_armed || !m_arrived)
        return;
    // Disarmed before the signal goes out, so a late answer to an earlier poll cannot report the
    // same load twice.
    m_armed = false;
    m_poll.stop();
    m_bound.stop();
    Q_EMIT shown();
}
