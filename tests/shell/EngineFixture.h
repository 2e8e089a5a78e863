#pragma once

#include "Brindlewick/shell/web/BWWebView.h"
#include "platform/UserDefaults.h"
#include "shell/PageServer.h"
#include "support/TestSandbox.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

// The pages of the web app on one loopback origin and a foreign origin on
// another port, with the application pointed at the first.
class EngineFixture {
public:
    EngineFixture()
        : m_app(QStringLiteral(BW_SHELL_TEST_PAGES "/app"))
        , m_foreign(QStringLiteral(BW_SHELL_TEST_PAGES "/foreign"))
    {
    }

    bool start()
    {
        if (!m_app.start() || !m_foreign.start())
            return false;
        m_app.setOrigins(m_app.origin(), m_foreign.origin());
        m_foreign.setOrigins(m_app.origin(), m_foreign.origin());
        platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), m_app.origin());
        return true;
    }

    QString appOrigin() const { return m_app.origin(); }
    QString foreignOrigin() const { return m_foreign.origin(); }

    // The value of a script in the page's main world; an invalid value when
    // the page gave none within five seconds.
    static QVariant evaluate(QWebEngineView* view, const QString& script)
    {
        QVariant value;
        bool answered = false;
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& result) {
            value = result;
            answered = true;
            loop.quit();
        });
        if (!answered)
            loop.exec();
        return value;
    }

    // A view on the web app's root whose first load has finished.
    static std::unique_ptr<BWWebView> loadedView()
    {
        auto view = std::make_unique<BWWebView>(QStringLiteral("/"));
        QSignalSpy finished(view.get(), &QWebEngineView::loadFinished);
        if (!finished.wait(20000) || !finished.first().first().toBool())
            return nullptr;
        view->resize(800, 600);
        return view;
    }

private:
    TestSandbox m_sandbox;
    PageServer m_app;
    PageServer m_foreign;
};
