#pragma once

#include <QPointer>
#include <QWebEnginePage>

class WebPolicy;

// The page of the main web view: hands the engine's decisions to the
// view's `WebPolicy`, and keeps the page's console out of our log.
class BWWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    BWWebPage(QWebEngineProfile* profile, WebPolicy* policy, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    QPointer<WebPolicy> m_policy;
};
