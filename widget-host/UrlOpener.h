#pragma once

#include <QUrl>
#include <memory>

namespace host {

// Hands a URL to the desktop; tests replace it to see what would be opened.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;
    // The desktop's URL opener (xdg-open through Qt).
    static std::shared_ptr<UrlOpener> desktop();
};

// The only links a widget may open: the application's own deep links. The
// desktop sends them to the running application's single-instance socket.
bool isWidgetLink(const QUrl& url);

} // namespace host
