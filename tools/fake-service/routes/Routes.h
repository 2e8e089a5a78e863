#pragma once

#include "platform/Instant.h"
#include "tools/fake-service/RequestLog.h"
#include "tools/fake-service/RoutePattern.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace bwfake {

class ServiceState;
class TokenAuthority;

struct Reply {
    int status = 200;
    QByteArray body;
    // With a charset the HTTP library leaves the body uncompressed: brotli at
    // its default quality costs far more time than the loopback it saves.
    QByteArray contentType = "application/json; charset=utf-8";
    QList<std::pair<QByteArray, QByteArray>> headers = {}; // extra response headers (Location, ...)
};

Reply jsonReply(const QJsonObject& object, int status = 200);
// {"error": code, "message": message}
Reply errorReply(int status, const QString& code, const QString& message = {});

struct RouteContext {
    const RecordedRequest& request;
    QStringList ids; // what the "*" of the route stood for, decoded
    QString userID; // the bearer token's user; empty on open routes
    platform::Instant now; // the fake's clock, read once per request
    ServiceState& state;
    TokenAuthority& tokens;
};

using RouteHandler = Reply (*)(const RouteContext&);

struct Route {
    RoutePattern pattern;
    RouteHandler handler = nullptr;
    bool open = false; // answered without a bearer token
};

// One list per group of endpoints, each in its own file.
QList<Route> taskRoutes();
QList<Route> calendarRoutes();
QList<Route> reviewRoutes();
QList<Route> inboxRoutes();
QList<Route> captureRoutes();
QList<Route> accountRoutes();
QList<Route> signInRoutes();

// The user who signs in through the web app: the fixture's first; empty
// when it has none.
QString demoUserID(ServiceState& state);

// Shared helpers of the route files.
namespace params {
// The integer query item, or the fallback when it is absent. Nothing, with
// a 400 reply in bad, when it is not a decimal integer in [min, max].
std::optional<int> integer(const RecordedRequest& request, const QString& name, int fallback, int min, int max,
                           Reply* bad);
// The request body as a JSON object; nothing, with a 400 reply, otherwise.
std::optional<QJsonObject> jsonBody(const RecordedRequest& request, Reply* bad);
} // namespace params

// "2026-12-16T09:00:00Z"
QString isoUTC(platform::Instant instant);
// A zoned ISO 8601 date-time of a record, as milliseconds since 1970.
std::optional<qint64> msecsOf(const QJsonObject& record, const QString& key);

} // namespace bwfake
