#pragma once

#include "tools/fake-service/routes/Routes.h"

namespace bwfake {

// Finds the endpoint of a request, checks its bearer token and runs it.
class Router {
public:
    Router();

    // 404 for a path no route knows, 405 for a known path with another
    // method, 401 without a valid bearer token (except on open routes).
    Reply dispatch(const RecordedRequest& request, ServiceState& state, TokenAuthority& tokens,
                   platform::Instant now) const;

private:
    QList<Route> m_routes;
};

} // namespace bwfake
