/*
 * Answers the account requests: the user's own record, the shared preferences and the renewal of a
 * token pair. The two reads take their data from the fixture inside state.with, while the renewal
 * works through the token authority and leaves the fixture alone.
 */
#include "tools/fake-service/ServiceState.h"
#include "tools/fake-service/Tokens.h"
#include "tools/fake-service/routes/Routes.h"

namespace bwfake {

namespace {

Reply profile(const RouteContext& ctx)
{
    return ctx.state.with([&](Fixture& data) {
        const qsizetype index = indexOfId(data.users, ctx.userID);
        // The user comes from the token, not from the fixture, so the lookup can miss.
        if (index < 0)
            return errorReply(404, QStringLiteral("not_found"), QStringLiteral("no profile for this user"));
        return jsonReply(data.users.at(index));
    });
}

Reply preferences(const RouteContext& ctx)
{
    return ctx.state.with([&](Fixture& data) { return jsonReply(data.preferences); });
}

// Spends the refresh token: a second renewal with it is refused.
Reply refresh(const RouteContext& ctx)
{
    Reply bad;
    const std::optional<QJsonObject> body = params::jsonBody(ctx.request, &bad);
    if (!body)
        return bad;
    const QJsonValue refreshToken = body->value(QStringLiteral("refresh_token"));
    // A missing, empty or non-string token is a malformed request (400); one that renew turns down
    // is a 401.
    if (!refreshToken.isString() || refreshToken.toString().isEmpty())
        return errorReply(400, QStringLiteral("invalid_request"), QStringLiteral("refresh_token is required"));

    const std::optional<MintedSession> session = ctx.tokens.renew(refreshToken.toString());
    if (!session)
        return errorReply(401, QStringLiteral("invalid_grant"),
                          QStringLiteral("the refresh token is unknown or spent"));
    return jsonReply({{QStringLiteral("access_token"), session->accessToken},
                      {QStringLiteral("refresh_token"), session->refreshToken},
                      {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), session->userID}}}});
}

} // namespace

QList<Route> accountRoutes()
{
    // The last value marks the renewal as open, so a client whose access token has expired can
    // still get a new one.
    return {
        {RoutePattern("GET", u"profile"), profile},
        {RoutePattern("GET", u"preferences"), preferences},
        {RoutePattern("POST", u"auth/refresh"), refresh, true},
    };
}

} // namespace bwfake
