// The web app's own sign-in entries, as the shell meets them: a provider
// flow that ends at a redirect (the application's scheme for the desktop
// flow, the web app's callback path for the browser flow), the callback path
// that hands a code to the web app, and the exchange of that code for tokens.
// The demo user (the fixture's first) is the one who signs in.

#include "tools/fake-service/ServiceState.h"
#include "tools/fake-service/Tokens.h"
#include "tools/fake-service/routes/Routes.h"

#include <QUrl>
#include <QUrlQuery>

namespace bwfake {

namespace {

// Providers that sign a user in; the others connect an integration.
const QStringList signInProviders{QStringLiteral("google"), QStringLiteral("apple")};
const QStringList integrationProviders{
    QStringLiteral("slack"),  QStringLiteral("zoom"),      QStringLiteral("hubspot"), QStringLiteral("salesforce"),
    QStringLiteral("fathom"), QStringLiteral("microsoft"), QStringLiteral("github"),  QStringLiteral("notion")};

Reply redirect(const QString& location)
{
    Reply reply{302, {}};
    reply.headers.emplace_back("Location", location.toUtf8());
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// The query a provider returns with: a code for a sign-in, a status for an
// integration; "outcome" lets a page or a test ask for a failure instead.
std::optional<QString> outcomeQuery(const RouteContext& ctx, const QString& provider, Reply* bad)
{
    const QString outcome = ctx.request.hasQueryItem(QStringLiteral("outcome"))
        ? ctx.request.queryItem(QStringLiteral("outcome"))
        : QStringLiteral("success");
    QUrlQuery query;
    if (outcome == QLatin1String("success")) {
        if (signInProviders.contains(provider)) {
            const QString user = demoUserID(ctx.state);
            if (user.isEmpty()) {
                *bad = errorReply(404, QStringLiteral("no_demo_user"), QStringLiteral("the fixture has no users"));
                return std::nullopt;
            }
            query.addQueryItem(QStringLiteral("code"), ctx.tokens.mintSignInCode(user));
        } else {
            query.addQueryItem(QStringLiteral("status"), QStringLiteral("success"));
        }
    } else if (outcome == QLatin1String("error")) {
        query.addQueryItem(QStringLiteral("status"), QStringLiteral("error"));
        query.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else if (outcome == QLatin1String("cancelled")) {
        query.addQueryItem(QStringLiteral("status"), QStringLiteral("cancelled"));
    } else {
        *bad = errorReply(400, QStringLiteral("invalid_parameter"),
                          QStringLiteral("outcome must be success, error or cancelled"));
        return std::nullopt;
    }
    return query.toString(QUrl::FullyEncoded);
}

// GET /api/auth/<provider>?platform=&redirect_uri=&outcome=
// With a redirect_uri (only the application's scheme is accepted: the fake
// is no open redirector) the flow ends there; without one it ends at the web
// app's callback path, as the browser flow does.
Reply authorize(const RouteContext& ctx)
{
    const QString provider = ctx.ids.value(0);
    if (!signInProviders.contains(provider) && !integrationProviders.contains(provider))
        return errorReply(404, QStringLiteral("not_found"), QStringLiteral("no such provider"));

    Reply bad;
    const std::optional<QString> query = outcomeQuery(ctx, provider, &bad);
    if (!query)
        return bad;

    const QString redirectURI = ctx.request.queryItem(QStringLiteral("redirect_uri"));
    if (redirectURI.isEmpty())
        return redirect(QStringLiteral("/api/auth/%1/callback?%2").arg(provider, *query));
    if (!redirectURI.startsWith(QLatin1String("brindlewick:"), Qt::CaseInsensitive))
        return errorReply(400, QStringLiteral("invalid_redirect"),
                          QStringLiteral("redirect_uri must use the application's scheme"));
    return redirect(redirectURI + (redirectURI.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
                    + *query);
}

// GET /api/auth/<provider>/callback?...: the browser flow's landing; hands
// the provider's query to the web app's page for that provider.
Reply callback(const RouteContext& ctx)
{
    const QString provider = ctx.ids.value(0);
    const QByteArray query = ctx.request.rawQuery();
    const QString suffix = query.isEmpty() ? QString() : QLatin1Char('?') + QString::fromLatin1(query);
    if (signInProviders.contains(provider))
        return redirect(QLatin1Char('/') + suffix);
    if (integrationProviders.contains(provider))
        return redirect(QStringLiteral("/settings/integrations/") + provider + suffix);
    return errorReply(404, QStringLiteral("not_found"), QStringLiteral("no such provider"));
}

Reply sessionReply(const MintedSession& session)
{
    return jsonReply({{QStringLiteral("access_token"), session.accessToken},
                      {QStringLiteral("refresh_token"), session.refreshToken},
                      {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), session.userID}}}});
}

// POST /api/auth/exchange {"code": ...}: a code is good once.
Reply exchange(const RouteContext& ctx)
{
    Reply bad;
    const std::optional<QJsonObject> body = params::jsonBody(ctx.request, &bad);
    if (!body)
        return bad;
    const QJsonValue code = body->value(QStringLiteral("code"));
    if (!code.isString() || code.toString().isEmpty())
        return errorReply(400, QStringLiteral("invalid_request"), QStringLiteral("code is required"));
    const std::optional<MintedSession> session = ctx.tokens.redeemSignInCode(code.toString());
    if (!session)
        return errorReply(401, QStringLiteral("invalid_grant"), QStringLiteral("the code is unknown or spent"));
    return sessionReply(*session);
}

// POST /api/auth/demo: the sign-in page's one button.
Reply demo(const RouteContext& ctx)
{
    const QString user = demoUserID(ctx.state);
    if (user.isEmpty())
        return errorReply(404, QStringLiteral("no_demo_user"), QStringLiteral("the fixture has no users"));
    return sessionReply(ctx.tokens.mintSession(user));
}

} // namespace

QString demoUserID(ServiceState& state)
{
    return state.with([](Fixture& data) {
        return data.users.isEmpty() ? QString() : data.users.first().value(QStringLiteral("id")).toString();
    });
}

QList<Route> signInRoutes()
{
    return {
        {RoutePattern("POST", u"auth/exchange"), exchange, true},
        {RoutePattern("POST", u"auth/demo"), demo, true},
        {RoutePattern("GET", u"auth/*"), authorize, true},
        {RoutePattern("GET", u"auth/*/callback"), callback, true},
    };
}

} // namespace bwfake
