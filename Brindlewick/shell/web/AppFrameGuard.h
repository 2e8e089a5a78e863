#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class QWebEnginePage;

// Keeps the web app's pages out of documents that another site starts. A
// page of the web app's origin loads in the main frame, or in a frame, only
// when the load was started by the application itself or by a document of
// the web app's origin, so that no foreign frame can show the web app, nested
// or in its own place, nor make it act on a URL of the foreign frame's
// choosing (a sign-in code, say). A frame's such load is blocked; one of the
// main frame becomes a load of the page the main frame showed, since a
// blocked one would leave an error page in the window. Set on the main
// view's page.
class AppFrameGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit AppFrameGuard(QWebEnginePage* page);

    // Whether a document load of `url` that `initiator` started may go ahead;
    // an empty initiator is the application's own load.
    static bool allowsDocument(const QUrl& url, const QUrl& initiator);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QPointer<QWebEnginePage> m_page;
    // The page a refused main-frame load was sent to instead; its request
    // comes back here with the refused load's initiator, and goes ahead once.
    QUrl m_replacement;
};
