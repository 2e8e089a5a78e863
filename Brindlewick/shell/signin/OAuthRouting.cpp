/*
 * Matches URLs against the provider table and swaps sign-ins that would end in the web app for its
 * desktop entry, which returns to the application. planForAuthURL and planForNavigation are the
 * ways in: both try a rewrite before using the URL as given, but the first plans for unrecognised
 * pages too, the second only for known providers. callbackStatus serves the way back and reads the
 * outcome from the returned link. Queries are read through parseQuery, which is all or nothing:
 * one malformed escape hides every item of that query.
 */
#include "Brindlewick/shell/signin/OAuthRouting.h"

#include "Brindlewick/shell/signin/PercentDecoding.h"
#include "Brindlewick/shell/signin/ProviderTable.h"
#include "Brindlewick/shell/web/AppLocation.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace OAuthRouting {

namespace {

// The colon belongs to the prefix, so a longer scheme that starts with the same letters does not
// match.
const QString kCallbackScheme = QStringLiteral("brindlewick:");

bool hostMatches(const QString& host, const ProviderRow& row)
{
    const QString name = QString::fromLatin1(row.host);
    // The dot keeps lookalikes out: "app.slack.com" ends with ".slack.com", "notslack.com" does
    // not. The host must arrive lower-cased.
    const bool subdomain = host.endsWith(QLatin1Char('.') + name);
    switch (row.hostRule) {
    case HostRule::Exact:
        return host == name;
    case HostRule::Domain:
        return host == name || subdomain;
    case HostRule::Subdomain:
        return subdomain;
    }
    return false;
}

bool pathMatches(const QString& path, const ProviderRow& row)
{
    for (const char* pattern : row.paths) {
        // Rows with a single pattern leave the second slot null. Turned into an empty string, it
        // would match every path.
        if (!pattern)
            continue;
        const QString text = QString::fromLatin1(pattern);
        if (row.pathRule == PathRule::Prefix ? path.startsWith(text) : path.contains(text))
            return true;
    }
    return false;
}

// The web app's desktop sign-in entry for a provider on the origin of `base`.
// The callback keeps its ":" and "/", which a query allows.
std::optional<QUrl> desktopSignIn(const QUrl& base, const QString& path)
{
    // Starting from an empty URL carries over only scheme, host and port; user info, old query and
    // fragment of `base` are left behind.
    QUrl out;
    out.setScheme(base.scheme());
    out.setHost(base.host());
    out.setPort(base.port());
    out.setPath(path);
    out.setQuery(QStringLiteral("platform=macos&redirect_uri=") + QLatin1String(kCallbackURL));
    if (!out.isValid())
        return std::nullopt;
    return out;
}

bool returnsToApp(const QString& redirect)
{
    return redirect.toLower().startsWith(kCallbackScheme);
}

// The whole path must match, so "/api/auth/google/callback" is no entry.
std::optional<QString> appSignInProvider(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded).toLower();
    if (path == QLatin1String("/api/auth/google"))
        return QStringLiteral("google");
    if (path == QLatin1String("/api/auth/apple"))
        return QStringLiteral("apple");
    return std::nullopt;
}

} // namespace

std::optional<QList<QueryItem>> parseQuery(const QString& encoded)
{
    QList<QueryItem> items;
    for (const QStringView piece : QStringView(encoded).split(u'&', Qt::SkipEmptyParts)) {
        // Only the first "=" splits: "a=b=c" has the value "b=c", "a=" an empty value and "a"
        // none.
        const qsizetype equals = piece.indexOf(u'=');
        const auto name = percentDecoded(equals < 0 ? piece : piece.first(equals));
        if (!name)
            return std::nullopt;
        QueryItem item{*name, std::nullopt};
        if (equals >= 0) {
            item.value = percentDecoded(piece.sliced(equals + 1));
            if (!item.value)
                return std::nullopt;
        }
        items.append(std::move(item));
    }
    return items;
}

std::optional<QString> recognizeProvider(const QUrl& url)
{
    if (url.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded).toLower();
    // The table's order decides when several rows could match.
    for (const ProviderRow& row : providerTable()) {
        if (hostMatches(host, row) && pathMatches(path, row))
            return QString::fromLatin1(row.provider);
    }
    return std::nullopt;
}

std::optional<QString> queryValue(const QString& name, const QUrl& url)
{
    if (!url.hasQuery())
        return std::nullopt;
    // The encoded form keeps a "%26" inside a value apart from a real "&" until parseQuery has
    // split the text.
    const auto items = parseQuery(url.query(QUrl::FullyEncoded));
    if (!items)
        return std::nullopt;
    for (const QueryItem& item : *items) {
        // The first match ends the search even without a value: "?a&a=1" gives none for "a".
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

bool hasNonEmptyItem(const QString& name, const QList<QueryItem>& items)
{
    return std::any_of(items.begin(), items.end(), [&](const QueryItem& item) {
        return item.name == name && item.value && !item.value->isEmpty();
    });
}

std::optional<DecodedState> decodeState(const QString& state)
{
    QByteArray text = state.toUtf8();
    // Maps the URL-safe alphabet to the standard one, then pads to a multiple of four: six
    // characters get "==".
    text.replace('-', '+').replace('_', '/');
    while (text.size() % 4 != 0)
        text += '=';
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument outer = QJsonDocument::fromJson(*decoded);
    if (!outer.isObject())
        return std::nullopt;
    const QJsonValue data = outer.object().value(QLatin1String("data"));
    if (!data.isString())
        return std::nullopt;
    // "data" is a string that itself holds JSON, hence the second parse.
    const QJsonDocument inner = QJsonDocument::fromJson(data.toString().toUtf8());
    if (!inner.isObject())
        return std::nullopt;
    const QJsonObject object = inner.object();
    const QJsonValue platform = object.value(QLatin1String("platform"));
    const QJsonValue redirect = object.value(QLatin1String("redirectUri"));
    // A missing or non-string platform reads as "web" and a missing address as empty.
    // rewriteProviderAuthorization relies on both defaults to tell a browser flow.
    return DecodedState{platform.isString() ? platform.toString() : QStringLiteral("web"),
                        redirect.isString() ? redirect.toString() : QString()};
}

// "/api/slack/connect" gives "slack"; "/api/slack" is one piece short and gives none.
std::optional<QString> providerFromAPIPath(const QString& path)
{
    const QStringList pieces = path.toLower().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() >= 3 && pieces[0] == QLatin1String("api"))
        return pieces[1];
    return std::nullopt;
}

std::optional<QUrl> rewriteAppSignIn(const QUrl& url)
{
    if (!isAppHost(url) || !appSignInProvider(url))
        return std::nullopt;
    // Absent items get the same defaults as in decodeState: no address, platform "web".
    const QString redirect = queryValue(QStringLiteral("redirect_uri"), url).value_or(QString());
    const QString platform = queryValue(QStringLiteral("platform"), url).value_or(QStringLiteral("web"));
    if (returnsToApp(redirect))
        return std::nullopt;
    // Without an address the platform decides: "/api/auth/google" is rewritten,
    // "/api/auth/google?platform=macos" is left alone. An address outside the application is
    // rewritten whatever the platform.
    if (redirect.isEmpty() && platform != QLatin1String("web"))
        return std::nullopt;
    return desktopSignIn(url, url.path(QUrl::FullyEncoded));
}

std::optional<QUrl> rewriteProviderAuthorization(const QUrl& url)
{
    const auto provider = recognizeProvider(url);
    // An absent provider differs from both names, so it leaves here too and `*provider` below is
    // sound.
    if (provider != QLatin1String("google") && provider != QLatin1String("apple"))
        return std::nullopt;
    const auto redirectText = queryValue(QStringLiteral("redirect_uri"), url);
    if (!redirectText)
        return std::nullopt;
    const QUrl redirect(*redirectText, QUrl::StrictMode);
    if (!redirect.isValid() || !isAppHost(redirect))
        return std::nullopt;
    const QString entry = QStringLiteral("/api/auth/") + *provider;
    // The callback must belong to the recognised provider: a Google page returning to the Apple
    // callback is left as it is.
    if (redirect.path(QUrl::FullyEncoded).toLower() != entry + QLatin1String("/callback"))
        return std::nullopt;
    // A missing or unreadable state does not stop the rewrite, since redirect_uri already points
    // at the web app. A readable one stops it when the flow returns to the application or names
    // another platform without an address.
    if (const auto stateText = queryValue(QStringLiteral("state"), url)) {
        if (const auto state = decodeState(*stateText)) {
            if (returnsToApp(state->redirectUri))
                return std::nullopt;
            if (state->redirectUri.isEmpty() && state->platform != QLatin1String("web"))
                return std::nullopt;
        }
    }
    // The new URL is built on the origin of the callback, not of the provider, so the sign-in
    // starts afresh at the web app.
    return desktopSignIn(redirect, entry);
}

std::optional<Plan> planForAuthURL(const QUrl& url, const QUrl& appURL)
{
    QUrl base = url;
    // When resolving fails, `base` stays relative and the scheme test below turns it away.
    if (url.scheme().isEmpty()) {
        const QUrl resolved = appURL.resolved(url);
        if (resolved.isValid() && !resolved.isRelative())
            base = resolved;
    }
    const QString scheme = base.scheme().toLower();
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || base.host().isEmpty())
        return std::nullopt;
    if (const auto rewritten = rewriteAppSignIn(base))
        return Plan{*rewritten, appSignInProvider(base)};
    const auto recognised = recognizeProvider(base);
    // Must come before the plain recognised case, which would accept the same URL and open it
    // unchanged.
    if (const auto rewritten = rewriteProviderAuthorization(base))
        return Plan{*rewritten, recognised};
    if (recognised)
        return Plan{base, recognised};
    // Catches entries that rewriteAppSignIn declined, such as one that already returns to the
    // application.
    if (const auto own = appSignInProvider(base))
        return Plan{base, own};
    return Plan{base, providerFromAPIPath(base.path(QUrl::FullyEncoded))};
}

std::optional<Plan> planForNavigation(const QUrl& url)
{
    const auto provider = recognizeProvider(url);
    if (!provider)
        return std::nullopt;
    if (const auto rewritten = rewriteProviderAuthorization(url))
        return Plan{*rewritten, provider};
    // This provider's page is taken over only if redirect_to leads back to the application;
    // otherwise there is no plan.
    if (*provider == QLatin1String("supabase")) {
        if (!returnsToApp(queryValue(QStringLiteral("redirect_to"), url).value_or(QString())))
            return std::nullopt;
    }
    return Plan{url, provider};
}

std::optional<QString> callbackStatus(const QUrl& callback)
{
    // Query items go in first, so a status there wins over one in the fragment. A part that fails
    // to parse adds nothing and does not spoil the other.
    QList<QueryItem> items;
    if (callback.hasQuery()) {
        if (const auto query = parseQuery(callback.query(QUrl::FullyEncoded)))
            items += *query;
    }
    if (callback.hasFragment()) {
        if (const auto fragment = parseQuery(callback.fragment(QUrl::FullyEncoded)))
            items += *fragment;
    }
    const auto status = std::find_if(items.begin(), items.end(),
                                     [](const QueryItem& item) { return item.name == QLatin1String("status"); });
    // An unknown status is passed over, not final: "?status=pending&code=7" still gives "success".
    if (status != items.end() && status->value) {
        const QString value = status->value->toLower();
        if (value == QLatin1String("success") || value == QLatin1String("error") || value == QLatin1String("cancelled"))
            return value;
    }
    // Tested before the tokens, so "?error=denied&code=7" is an error.
    if (hasNonEmptyItem(QStringLiteral("error"), items))
        return QStringLiteral("error");
    for (const char* name : {"access_token", "token", "code"}) {
        if (hasNonEmptyItem(QString::fromLatin1(name), items))
            return QStringLiteral("success");
    }
    return std::nullopt;
}

} // namespace OAuthRouting
