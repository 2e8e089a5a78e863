#include "Brindlewick/service/client/BWURLSession.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace {

// Ephemeral: cookies are never kept, so nothing outlives a request.
class NoCookieJar final : public QNetworkCookieJar {
public:
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

} // namespace

std::shared_ptr<BWURLSession> makeURLSession()
{
    auto session = std::make_shared<BWURLSession>();
    session->manager = std::make_unique<QNetworkAccessManager>();
    session->manager->setCookieJar(new NoCookieJar);
    // Bearer and refresh tokens must never follow a redirect to another origin.
    session->manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    session->manager->setAutoDeleteReplies(false);
    return session;
}
