/*
 * Supplies the scripts that run in the main frame, and asks the page through one of their
 * functions whether the user asked for a URL. The scripts must be installed before the document is
 * created; without that function the question is answered false. The host is checked both before
 * the script runs and when its result arrives.
 */
#include "Brindlewick/shell/web/MainFrameGesture.h"

#include "Brindlewick/shell/web/AppLocation.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEnginePage>

namespace {

QWebEngineScript mainFrameScript(const QString& name, const QString& resource, quint32 world)
{
    QFile file(resource);
    // The scripts are built into the application, so one that cannot be opened ends the program
    // here.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing resource %s", qPrintable(file.fileName()));
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setWorldId(world);
    return script;
}

} // namespace

QList<QWebEngineScript> MainFrameGesture::userScripts()
{
    return {mainFrameScript(QStringLiteral("brindlewick-main-frame-gesture"),
                            QStringLiteral(":/brindlewick/web/main-frame-gesture.js"),
                            QWebEngineScript::ApplicationWorld),
            mainFrameScript(QStringLiteral("brindlewick-main-frame-window-open"),
                            QStringLiteral(":/brindlewick/web/main-frame-window-open.js"),
                            QWebEngineScript::MainWorld)};
}

void MainFrameGesture::takeAsked(QWebEnginePage* page, const QUrl& url, std::function<void(bool)> answer)
{
    // These cases are answered before the call returns, so a caller must be ready for its callback
    // to run inside the call.
    if (!page || !isAppHost(page->url()) || !url.isValid()) {
        answer(false);
        return;
    }
    const QPointer<QWebEnginePage> guard(page);
    // The URL as a script string: the text of a one-element JSON array.
    const QString argument = QString::fromUtf8(
        QJsonDocument(QJsonArray{url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact));
    // A new document starts with nothing asked, so a script of another page
    // loaded meanwhile answers false by itself.
    page->runJavaScript(QStringLiteral("typeof __brindlewickTakeAsked === 'function' && "
                                       "__brindlewickTakeAsked(%1[0]) === true")
                            .arg(argument),
                        QWebEngineScript::ApplicationWorld,
                        [guard, answer = std::move(answer)](const QVariant& result) {
                            // The page may have been destroyed or have moved to another host since
                            // the question was put.
                            answer(guard && isAppHost(guard->url()) && result.toBool());
                        });
}
