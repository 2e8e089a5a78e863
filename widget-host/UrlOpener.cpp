/*
 * Opens URLs through Qt's desktop services and tells widget links from others by scheme.
 */
#include "widget-host/UrlOpener.h"

#include <QDesktopServices>

namespace host {

namespace {
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};
} // namespace

std::shared_ptr<UrlOpener> UrlOpener::desktop()
{
    return std::make_shared<DesktopUrlOpener>();
}

bool isWidgetLink(const QUrl& url)
{
    // QUrl stores schemes in lower case, so capitals in the link make no difference.
    return url.isValid() && url.scheme() == QLatin1String("brindlewick");
}

} // namespace host
