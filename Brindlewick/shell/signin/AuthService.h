#pragma once

#include "Brindlewick/shell/seams/ControllerSeams.h"
#include "Brindlewick/shell/signin/OAuthRouting.h"
#include "Brindlewick/shell/web/WebLoadError.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class BWWebView;

// Runs the web app's OAuth flows in the user's default browser and lands the
// outcome back in the web app. The browser returns through a
// brindlewick://auth… link that reaches us as a deep link; it is joined to
// the running attempt here. One attempt at a time: a new one replaces the
// old (reported "cancelled"), and an attempt that hears nothing within its
// time-out ends "cancelled", since the browser never says the user gave up.
class AuthService : public QObject, public AuthServicing {
    Q_OBJECT
public:
    // Opens a URL in the user's browser; false when it could not.
    using URLOpener = std::function<bool(const QUrl&)>;
    // The main window's web view, which answers when the asking one is gone.
    using MainWebView = std::function<BWWebView*()>;

    static constexpr std::chrono::minutes kAttemptTimeout{10};

    explicit AuthService(MainWebView mainWebView, QObject* parent = nullptr);

    // Tests put their own "browser" and a shorter time-out in place.
    void setURLOpener(URLOpener opener) { m_opener = std::move(opener); }
    void setAttemptTimeout(std::chrono::milliseconds timeout) { m_timeout.setInterval(timeout); }

    // The page asked to sign in at `url` (relative to the web app allowed).
    void openAuthUrl(const QUrl& url, BWWebView* view) override;
    // The view is about to navigate to `url`: true when it became a sign-in
    // and the view must drop its own navigation.
    bool interceptNavigation(const QUrl& url, BWWebView* view) override;
    void startSession(const OAuthRouting::Plan& plan, BWWebView* view);

    bool isRunning() const { return m_running; }

    // A sign-in callback link from outside the application. It lands only
    // while an attempt runs, and ends that attempt; false otherwise, so that
    // no other program or page can land a code of its choosing.
    bool acceptCallback(const QString& link, const std::optional<QString>& provider) override;

    // Loads the in-app path of a callback link in `view` and, once that load
    // has finished, sends the page "auth-callback". A load that fails drops
    // the event. A path that differs from the page's address only in its
    // fragment loads nothing: the event follows the address change (at once
    // when the page shows that address already).
    void handleCallback(const QString& link, const std::optional<QString>& provider, BWWebView* view);

    static std::optional<QString> providerFromCallbackPath(const QString& path, const QString& link);

private:
    struct Pending {
        QPointer<BWWebView> view;
        QList<QVariantMap> payloads;
        std::function<void()> previousFinish;
        std::function<void(const WebLoadError&)> previousFail;
    };

    void finishAttempt();
    BWWebView* answeringView() const;
    void attemptTimedOut();
    static void reportStatus(bool cancelled, const std::optional<QString>& provider, BWWebView* view);
    void deliverAfterLoad(BWWebView* view, const QVariantMap& payload);
    void settle(BWWebView* view, bool loaded, const WebLoadError* error);
    void settleSoon(BWWebView* view);
    void settleOnAddressChange(BWWebView* view);

    MainWebView m_mainWebView;
    URLOpener m_opener;
    QTimer m_timeout;
    bool m_running = false;
    QUuid m_sessionID = QUuid::createUuid();
    std::optional<QString> m_sessionProvider;
    QPointer<BWWebView> m_originWebView;
    std::vector<Pending> m_pending;
};
