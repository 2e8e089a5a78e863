/*
 * Adapts the main window's web view to what the launch overlay asks of it. Handlers and view may
 * arrive in either order: both are stored, and each arrival runs install(), which passes the
 * handlers to the view's policy once there is a view.
 */
#include "Brindlewick/shell/overlay/CoveredWebViewing.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"

#include <QPointer>

namespace {

class CoveredBWWebView : public CoveredWebViewing {
public:
    // The connection's context is the view, which may outlive this object, while its lambda uses
    // this object's members.
    ~CoveredBWWebView() override { QObject::disconnect(m_shown); }

    void setLoadHandlers(DidFinish didFinish, DidFail didFail) override
    {
        m_didFinish = std::move(didFinish);
        m_didFail = std::move(didFail);
        install();
    }

    void cover(BWWebView* view) override
    {
        m_view = view;
        // A load whose images or frames never answer never finishes: the
        // page counts as there once its document has been drawn.
        QObject::disconnect(m_shown);
        // The handler is looked up when the signal comes, so a later replacement needs no new
        // connection.
        m_shown = QObject::connect(view, &BWWebView::documentShown, view, [this] {
            if (m_didFinish)
                m_didFinish();
        });
        install();
    }

    bool exists() const override { return m_view; }

    void load(const QUrl& url) override
    {
        if (m_view)
            m_view->load(url);
    }

    void takeKeyboardFocus() override
    {
        if (m_view)
            m_view->setFocus(Qt::OtherFocusReason);
    }

private:
    void install()
    {
        if (!m_view)
            return;
        m_view->policy()->onDidFinish = m_didFinish;
        m_view->policy()->onDidFail = m_didFail;
    }

    QPointer<BWWebView> m_view;
    DidFinish m_didFinish;
    DidFail m_didFail;
    QMetaObject::Connection m_shown;
};

} // namespace

std::unique_ptr<CoveredWebViewing> CoveredWebViewing::forMainWindow()
{
    return std::make_unique<CoveredBWWebView>();
}
