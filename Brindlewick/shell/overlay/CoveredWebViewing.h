#pragma once

#include "Brindlewick/shell/web/WebLoadError.h"

#include <QUrl>
#include <functional>

class BWWebView;

// What the launch overlay needs of the web view it covers: each main-frame
// load's page being there (its document drawn, or the load finished; either
// or both may be told) or failing, a new load, and the keyboard focus back when the overlay
// leaves. The overlay is made first and the web view given to it later; until
// then, and once the web view has gone, loads and focus do nothing.
class CoveredWebViewing {
public:
    using DidFinish = std::function<void()>;
    using DidFail = std::function<void(const WebLoadError&)>;

    virtual ~CoveredWebViewing() = default;

    // Replaces whatever handlers the view reported to before; they stay set
    // for a web view given later. `didFinish` may come twice for one load.
    virtual void setLoadHandlers(DidFinish didFinish, DidFail didFail) = 0;
    // The web view, once made; called once.
    virtual void cover(BWWebView* view) = 0;
    virtual bool exists() const = 0;
    // A main-frame load, under the view's own load time-out.
    virtual void load(const QUrl& url) = 0;
    virtual void takeKeyboardFocus() = 0;

    // The main window's web view, held weakly once given.
    static std::unique_ptr<CoveredWebViewing> forMainWindow();
};
