#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Which URLs become a browser sign-in, what that sign-in opens, and how the
// outcome is read from the link that comes back. Pure functions of their
// inputs and of the web app's origins; nothing is stored.
namespace OAuthRouting {

// What a browser sign-in opens, and the provider it signs in with when known.
struct Plan {
    QUrl url;
    std::optional<QString> provider;
    friend bool operator==(const Plan&, const Plan&) = default;
};

// One item of a query string; `value` is absent for an item written without "=".
struct QueryItem {
    QString name;
    std::optional<QString> value;
    friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

// What the web app's OAuth "state" says about where its flow returns.
struct DecodedState {
    QString platform;
    QString redirectUri;
    friend bool operator==(const DecodedState&, const DecodedState&) = default;
};

// Where every sign-in returns to the application.
inline constexpr auto kCallbackURL = "brindlewick://auth/callback";

// The items of a percent-encoded query string, escapes decoded ("+" stays a
// plus). None when the text holds a malformed escape or decodes to bytes that
// are not UTF-8.
std::optional<QList<QueryItem>> parseQuery(const QString& encoded);

// The provider whose authorization page this https URL is, or none.
std::optional<QString> recognizeProvider(const QUrl& url);

// The value of the first query item named exactly `name`; none when there is
// no such item or it has no value.
std::optional<QString> queryValue(const QString& name, const QUrl& url);

bool hasNonEmptyItem(const QString& name, const QList<QueryItem>& items);

// The platform and return address inside base64url state text; none when
// the text is not that envelope.
std::optional<DecodedState> decodeState(const QString& state);

// A label from an "/api/<label>/..." path, lower-cased.
std::optional<QString> providerFromAPIPath(const QString& path);

// The web app's own Google or Apple sign-in entry, turned into its desktop
// sign-in that returns to the application; none when it already does or the
// URL is no such entry.
std::optional<QUrl> rewriteAppSignIn(const QUrl& url);

// A Google or Apple authorization that the web app started for its browser
// callback, replaced by the web app's desktop sign-in for that provider.
std::optional<QUrl> rewriteProviderAuthorization(const QUrl& url);

// The plan for a URL the page asks to open: any http(s) URL with a host,
// relative ones resolved against `appURL`.
std::optional<Plan> planForAuthURL(const QUrl& url, const QUrl& appURL);

// The plan for a navigation of the web view: only a recognised provider's
// authorization page is taken over.
std::optional<Plan> planForNavigation(const QUrl& url);

// "success", "error" or "cancelled" as the callback's query, then its
// fragment, tell; none when they say nothing.
std::optional<QString> callbackStatus(const QUrl& callback);

} // namespace OAuthRouting
