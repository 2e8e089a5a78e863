/*
 * Hands a sign-in address to an external browser and brings the outcome back to a web view as
 * "auth-callback" events. Both entry points, a request from the page and an intercepted
 * navigation, lead to startSession, which opens the browser and starts the time-out. The attempt
 * ends through finishAttempt, whether by a callback link, the time-out, a newer attempt or a
 * browser that would not open. An accepted link goes on to handleCallback, which queues its event
 * in m_pending, moves the view to the link's path and leaves the sending to settle. That queue is
 * separate from the attempt's state, so an event can still be waiting after its attempt has ended.
 */
#include "Brindlewick/shell/signin/AuthService.h"

#include "Brindlewick/shell/bridge/DesktopBridge.h"
#include "Brindlewick/shell/signin/DeepLinkRoute.h"
#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/shell/web/BWWebView.h"
#include "Brindlewick/shell/web/WebPolicy.h"
#include "platform/Logging.h"

#include <QApplication>
#include <QDesktopServices>

namespace {

const QString kAuthCallbackEvent = QStringLiteral("auth-callback");

QString orUnknown(const std::optional<QString>& provider)
{
    return provider.value_or(QStringLiteral("unknown"));
}

} // namespace

AuthService::AuthService(MainWebView mainWebView, QObject* parent)
    : QObject(parent)
    , m_mainWebView(std::move(mainWebView))
    , m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kAttemptTimeout);
    connect(&m_timeout, &QTimer::timeout, this, &AuthService::attemptTimedOut);
}

void AuthService::openAuthUrl(const QUrl& url, BWWebView* view)
{
    const auto plan = OAuthRouting::planForAuthURL(url, appURL());
    if (!plan) {
        qCCritical(lcAuth) << "openAuthUrl rejected: not an http(s) URL";
        reportStatus(false, std::nullopt, view);
        return;
    }
    startSession(*plan, view);
}

bool AuthService::interceptNavigation(const QUrl& url, BWWebView* view)
{
    // No plan means an ordinary navigation, which the view carries on with.
    const auto plan = OAuthRouting::planForNavigation(url);
    if (!plan)
        return false;
    startSession(*plan, view);
    // Also true when the browser could not be opened: the view still drops its navigation, and the
    // page gets an "error" event instead.
    return true;
}

void AuthService::startSession(const OAuthRouting::Plan& plan, BWWebView* view)
{
    if (m_running) {
        // Copied first, because finishAttempt clears both members. Only the view that asked is
        // told of the replacement; if it is gone, the main view does not stand in for it as it
        // does on a time-out.
        const QPointer<BWWebView> earlier = m_originWebView;
        const auto earlierProvider = m_sessionProvider;
        finishAttempt();
        if (earlier)
            reportStatus(true, earlierProvider, earlier);
    }
    m_sessionID = QUuid::createUuid();
    m_originWebView = view;
    m_sessionProvider = plan.provider;
    const QString host = plan.url.host();
    qCInfo(lcAuth, "Starting auth session for %s at %s", qUtf8Printable(orUnknown(plan.provider)),
           qUtf8Printable(host.isEmpty() ? QStringLiteral("?") : host));
    // The attempt counts as running only once the opener has succeeded. On failure the members set
    // above are cleared again, so the report uses the arguments.
    if (!m_opener || !m_opener(plan.url)) {
        qCCritical(lcAuth) << "Auth session failed to start";
        finishAttempt();
        reportStatus(false, plan.provider, view);
        return;
    }
    m_running = true;
    m_timeout.start();
}

bool AuthService::acceptCallback(const QString& link, const std::optional<QString>& provider)
{
    if (!m_running)
        return false;
    const auto attemptProvider = m_sessionProvider;
    BWWebView* view = answeringView();
    finishAttempt();
    // A provider named by the link wins over the one the attempt started with.
    if (view)
        handleCallback(link, provider ? provider : attemptProvider, view);
    // The link uses up the attempt even when no view is left to answer, so the same link arriving
    // again returns false unless a new attempt has begun.
    return true;
}

// Forgets the provider and the view, so callers that still need them take copies or call
// answeringView beforehand.
void AuthService::finishAttempt()
{
    m_timeout.stop();
    m_running = false;
    m_sessionProvider.reset();
    m_originWebView.clear();
    m_sessionID = QUuid::createUuid();
}

BWWebView* AuthService::answeringView() const
{
    if (m_originWebView)
        return m_originWebView;
    return m_mainWebView ? m_mainWebView() : nullptr;
}

void AuthService::attemptTimedOut()
{
    if (!m_running)
        return;
    const auto provider = m_sessionProvider;
    BWWebView* view = answeringView();
    finishAttempt();
    qCInfo(lcAuth) << "Auth session cancelled";
    if (view)
        reportStatus(true, provider, view);
}

void AuthService::reportStatus(bool cancelled, const std::optional<QString>& provider, BWWebView* view)
{
    QVariantMap payload{{QStringLiteral("status"), cancelled ? QStringLiteral("cancelled") : QStringLiteral("error")}};
    // An unknown provider is left out of the event; the word "unknown" appears only in the log.
    if (provider)
        payload.insert(QStringLiteral("provider"), *provider);
    DesktopBridge::send(kAuthCallbackEvent, payload, view);
}

void AuthService::handleCallback(const QString& link, const std::optional<QString>& provider, BWWebView* view)
{
    const auto route = DeepLinkRoute::parse(link);
    QString path = QStringLiteral("/");
    // A link that does not parse, is a capture link or has no path lands on the app's root.
    if (route && route->kind != DeepLinkRoute::Kind::Capture && route->path)
        path = *route->path;
    const QUrl resolved = urlForPath(path);
    if (!isAppHost(resolved)) {
        qCCritical(lcAuth) << "Auth callback ignored: path does not resolve to the app host";
        return;
    }
    const auto known = provider ? provider : providerFromCallbackPath(path, link);
    QVariantMap payload{{QStringLiteral("url"), link}};
    if (known)
        payload.insert(QStringLiteral("provider"), *known);
    if (const auto status = OAuthRouting::callbackStatus(QUrl(link)))
        payload.insert(QStringLiteral("status"), *status);
    qCInfo(lcAuth, "Auth callback for %s", qUtf8Printable(orUnknown(known)));

    if (QWidget* window = view->window()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    // Queued before the load starts, so the hooks are in place however soon it finishes. The two
    // cases without a load use the same queue and so keep the order of events.
    deliverAfterLoad(view, payload);
    const QUrl shown = view->url();
    if (resolved == shown) {
        // The page shows that very address already: nothing to load.
        settleSoon(view);
        return;
    }
    // For example, a page at /x#a asked for /x#b matches once both fragments are removed. A target
    // with no fragment is left to the ordinary load path.
    if (resolved.hasFragment()
        && resolved.adjusted(QUrl::RemoveFragment) == shown.adjusted(QUrl::RemoveFragment)) {
        // Only the fragment differs: the engine moves the page's address
        // without loading anything, so no load will finish.
        settleOnAddressChange(view);
    }
    view->load(resolved);
}

void AuthService::settleSoon(BWWebView* view)
{
    // The call runs on a later turn of the event loop, when either object may already be gone.
    const QPointer<AuthService> self(this);
    const QPointer<BWWebView> target(view);
    QMetaObject::invokeMethod(
        this,
        [self, target] {
            if (self && target)
                self->settle(target, true, nullptr);
        },
        Qt::QueuedConnection);
}

void AuthService::settleOnAddressChange(BWWebView* view)
{
    // The handle exists only after connect returns, yet the lambda needs it to disconnect itself
    // after one change; sharing it bridges the two.
    auto connection = std::make_shared<QMetaObject::Connection>();
    const QPointer<BWWebView> target(view);
    *connection = connect(view, &QWebEngineView::urlChanged, this, [this, target, connection] {
        disconnect(*connection);
        if (target)
            settle(target, true, nullptr);
    });
}

// Every callback landed before the next load of the view finishes (or, for
// a callback that changes only the fragment, before the page's address
// moves) is sent after it, in order, and then the hooks are gone: a later,
// unrelated load never carries an old code. A failed load takes them all
// with it.
void AuthService::deliverAfterLoad(BWWebView* view, const QVariantMap& payload)
{
    std::erase_if(m_pending, [](const Pending& pending) { return !pending.view; });
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [view](const Pending& pending) { return pending.view == view; });
    // Two links before one load finishes share an entry, payloads [first, second]. Hooking again
    // would save this class's own hooks as the previous ones, and settle would then restore those.
    if (found != m_pending.end()) {
        found->payloads.append(payload);
        return;
    }
    WebPolicy* policy = view->policy();
    m_pending.push_back(Pending{view, {payload}, policy->onDidFinish, policy->onDidFail});
    const QPointer<AuthService> self(this);
    const QPointer<BWWebView> target(view);
    policy->onDidFinish = [self, target] {
        if (self && target)
            self->settle(target, true, nullptr);
    };
    policy->onDidFail = [self, target](const WebLoadError& error) {
        if (self && target)
            self->settle(target, false, &error);
    };
}

void AuthService::settle(BWWebView* view, bool loaded, const WebLoadError* error)
{
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [view](const Pending& pending) { return pending.view == view; });
    // Already settled by another route, such as a finished load ahead of the address change.
    if (found == m_pending.end())
        return;
    // Taken out of the list before any hook runs, since a hook may queue a new callback and
    // invalidate the iterator.
    Pending pending = std::move(*found);
    m_pending.erase(found);
    WebPolicy* policy = view->policy();
    policy->onDidFinish = pending.previousFinish;
    policy->onDidFail = pending.previousFail;
    if (!loaded) {
        qCWarning(lcAuth) << "Auth callback dropped: its page did not load";
        // The error is non-null here: only the failure hook passes false, and it passes its own
        // error along.
        if (pending.previousFail)
            pending.previousFail(*error);
        return;
    }
    if (pending.previousFinish)
        pending.previousFinish();
    for (const QVariantMap& payload : std::as_const(pending.payloads)) {
        // Checked on each pass, as the previous hook or an earlier send may have destroyed the
        // view.
        if (!pending.view)
            return;
        DesktopBridge::send(kAuthCallbackEvent, payload, pending.view);
    }
}

std::optional<QString> AuthService::providerFromCallbackPath(const QString& path, const QString& link)
{
    const auto route = DeepLinkRoute::parse(link);
    if (route && route->kind == DeepLinkRoute::Kind::AuthCallback && route->provider)
        return route->provider;
    // "/settings/integrations/abc/done?code=1" is cut at the question mark and split into four
    // pieces, giving "abc". "/settings/integrations" has only two pieces and gives no provider.
    const QStringList pieces = path.section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() >= 3 && pieces[0] == QLatin1String("settings") && pieces[1] == QLatin1String("integrations"))
        return pieces[2];
    return std::nullopt;
}
