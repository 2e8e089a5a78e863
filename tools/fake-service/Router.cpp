/*
 * Picks the route that fits a request's path and method, settles who the caller is and runs the
 * route's handler. The constructor gathers the route groups once, and dispatch scans them in that
 * order, so the first fit wins. Routing comes before the token check, so an unknown path answers
 * 404 even without a token.
 */
#include "tools/fake-service/Router.h"

#include "tools/fake-service/Tokens.h"

namespace bwfake {

namespace {

// "Bearer <token>"; the scheme name is case-insensitive.
std::optional<QString> bearerToken(const RecordedRequest& request)
{
    const QByteArray value = request.header("Authorization");
    static const QByteArray scheme = "bearer ";
    // "Bearer " with nothing after it is turned away by the size test.
    if (value.size() <= scheme.size() || value.left(scheme.size()).toLower() != scheme)
        return std::nullopt;
    return QString::fromLatin1(value.mid(scheme.size()));
}

} // namespace

Router::Router()
{
    for (const auto& group : {taskRoutes(), calendarRoutes(), reviewRoutes(), inboxRoutes(), captureRoutes(),
                              accountRoutes(), signInRoutes()})
        m_routes.append(group);
}

Reply Router::dispatch(const RecordedRequest& request, ServiceState& state, TokenAuthority& tokens,
                       platform::Instant now) const
{
    if (!request.underApi)
        return errorReply(404, QStringLiteral("not_found"));

    const Route* found = nullptr;
    bool pathKnown = false;
    QStringList ids;
    for (const Route& route : m_routes) {
        // No capture list is passed yet: matchesPath appends, and a route with the wrong method
        // would leave its ids behind.
        if (!route.pattern.matchesPath(request.segments))
            continue;
        pathKnown = true;
        // On another method the scan goes on, since a later route may serve the same path. The
        // comparison is exact, unlike RoutePattern::matches, so a route has to name its method.
        if (route.pattern.method() == request.method) {
            found = &route;
            route.pattern.matchesPath(request.segments, &ids);
            break;
        }
    }
    if (!found)
        return pathKnown ? errorReply(405, QStringLiteral("method_not_allowed"))
                         : errorReply(404, QStringLiteral("not_found"));

    // Stays empty on open routes.
    QString userID;
    if (!found->open) {
        const std::optional<QString> token = bearerToken(request);
        const std::optional<QString> user = token ? tokens.userOfAccessToken(*token) : std::nullopt;
        if (!user)
            return errorReply(401, QStringLiteral("unauthorized"), QStringLiteral("a valid bearer token is required"));
        userID = *user;
    }
    return found->handler(RouteContext{request, ids, userID, now, state, tokens});
}

} // namespace bwfake
