#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWebEnginePage;

// The page a web-session sync works on: where it is, whether it is loading,
// script evaluation in its own world and document-start scripts. The
// application's is the main web view's page; tests hand a fake.
class SessionPage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QUrl url() const = 0;
    virtual bool isLoading() const = 0;
    // Evaluates a script in the page's main world. `done` may never be
    // called (page gone, renderer stuck): the caller keeps its own time-out.
    virtual void evaluate(const QString& script, std::function<void(const QVariant&)> done) = 0;
    // Adds a script run at document creation in the main frame's main world.
    virtual void addDocumentStartScript(const QString& name, const QString& source) = 0;

Q_SIGNALS:
    void loadingChanged(bool loading);
    void urlChanged(const QUrl& url);
};

// A web engine page as a session page. Follows the page while it lives.
class WebEngineSessionPage : public SessionPage {
    Q_OBJECT
public:
    explicit WebEngineSessionPage(QWebEnginePage* page);

    QUrl url() const override;
    bool isLoading() const override { return m_loading; }
    void evaluate(const QString& script, std::function<void(const QVariant&)> done) override;
    void addDocumentStartScript(const QString& name, const QString& source) override;

private:
    QPointer<QWebEnginePage> m_page;
    bool m_loading = false;
};
