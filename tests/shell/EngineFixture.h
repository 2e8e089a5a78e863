#pragma once

#include "Brindlewick/shell/web/BWWebView.h"
#include "platform/UserDefaults.h"
#include "shell/PageServer.h"
#include "support/EventWait.h"
#include "support/TestSandbox.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>
#include <optional>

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
    // the page gave none. A loaded machine may take long to answer: the wait
    // ends with the answer, and its bound only stops a page that never gives
    // one. An answer that comes later lands in state of its own, never in
    // this call's.
    static QVariant evaluate(QWebEngineView* view, const QString& script)
    {
        struct Answer {
            QVariant value;
            bool given = false;
        };
        const auto answer = std::make_shared<Answer>();
        view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [answer](const QVariant& result) {
            answer->value = result;
            answer->given = true;
        });
        if (!waitUntil([&answer] { return answer->given; }, 60000))
            return {};
        return answer->value;
    }

    // The middle of an element of the view's top-level document, in the
    // view's coordinates; nothing when the page has no such element.
    static std::optional<QPoint> elementCentre(QWebEngineView* view, const QString& selector)
    {
        const QVariantList centre =
            evaluate(view,
                     QStringLiteral("(function () { var r = document.querySelector(\"%1\").getBoundingClientRect();"
                                    " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];"
                                    " })()")
                         .arg(selector))
                .toList();
        if (centre.size() != 2)
            return std::nullopt;
        return QPoint(centre[0].toInt(), centre[1].toInt());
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
