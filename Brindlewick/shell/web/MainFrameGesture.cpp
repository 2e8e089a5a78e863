#include "Brindlewick/shell/web/MainFrameGesture.h"

#include "Brindlewick/shell/web/AppLocation.h"

#include <QFile>
#include <QPointer>
#include <QWebEnginePage>

QWebEngineScript MainFrameGesture::userScript()
{
    QFile file(QStringLiteral(":/brindlewick/web/main-frame-gesture.js"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing resource %s", qPrintable(file.fileName()));
    QWebEngineScript script;
    script.setName(QStringLiteral("brindlewick-main-frame-gesture"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    return script;
}

void MainFrameGesture::check(QWebEnginePage* page, std::function<void(bool)> answer)
{
    if (!page || !isAppHost(page->url())) {
        answer(false);
        return;
    }
    const QPointer<QWebEnginePage> guard(page);
    // A new document starts with no input seen, so a script of another page
    // loaded meanwhile answers false by itself.
    page->runJavaScript(QStringLiteral("typeof __brindlewickMainFrameGesture === 'function' && "
                                       "__brindlewickMainFrameGesture() === true"),
                        QWebEngineScript::ApplicationWorld,
                        [guard, answer = std::move(answer)](const QVariant& result) {
                            answer(guard && isAppHost(guard->url()) && result.toBool());
                        });
}
