#include "Brindlewick/shell/overlay/CoveredWebViewing.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"

#include <QPointer>

namespace {

class CoveredBWWebView : public CoveredWebViewing {
public:
    explicit CoveredBWWebView(BWWebView* view)
        : m_view(view)
    {
    }

    void setLoadHandlers(DidFinish didFinish, DidFail didFail) override
    {
        if (!m_view)
            return;
        m_view->policy()->onDidFinish = std::move(didFinish);
        m_view->policy()->onDidFail = std::move(didFail);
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
    QPointer<BWWebView> m_view;
};

} // namespace

std::unique_ptr<CoveredWebViewing> CoveredWebViewing::of(BWWebView* view)
{
    return std::make_unique<CoveredBWWebView>(view);
}
