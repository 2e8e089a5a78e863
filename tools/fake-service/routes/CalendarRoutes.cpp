/*
 * Serves the events of a time range and the preparation kept for one event. Both handlers read the
 * fixture inside state.with and change nothing. Times are compared as milliseconds since 1970, so
 * events and bounds written in different zones still compare correctly.
 */
#include "tools/fake-service/ServiceState.h"
#include "tools/fake-service/ZonedTime.h"
#include "tools/fake-service/routes/Routes.h"

#include <QJsonArray>

#include <algorithm>

namespace bwfake {

namespace {

// "2026-12-15T23:00:00Z"
std::optional<qint64> rangeBound(const RecordedRequest& request, const QString& name)
{
    return zonedMsecs(request.queryItem(name));
}

// Half an hour, 1,800,000 ms: the length given to an event without a readable end_time.
constexpr qint64 defaultLengthMs = 30 * 60 * 1000;

// Events that overlap [start, end), earliest first.
Reply eventsInRange(const RouteContext& ctx)
{
    const std::optional<qint64> start = rangeBound(ctx.request, QStringLiteral("start"));
    const std::optional<qint64> end = rangeBound(ctx.request, QStringLiteral("end"));
    // An empty range, with start equal to end, is refused as well.
    if (!start || !end || *end <= *start)
        return errorReply(400, QStringLiteral("invalid_parameter"),
                          QStringLiteral("start and end must be ISO 8601 date-times with a zone, start before end"));

    return ctx.state.with([&](Fixture& data) {
        QList<std::pair<qint64, QJsonObject>> hits;
        for (const QJsonObject& event : std::as_const(data.events)) {
            // An event without a readable start_time counts as starting in 1970, so it normally
            // falls outside the range instead of failing the request.
            const qint64 from = msecsOf(event, QStringLiteral("start_time")).value_or(0);
            const qint64 to = msecsOf(event, QStringLiteral("end_time")).value_or(from + defaultLengthMs);
            // Both comparisons are strict: an event from 09:00 to 10:00 is not in a range that
            // starts at 10:00, but is in one that starts at 09:59.
            if (from < *end && to > *start)
                hits.append({from, event});
        }
        // Stable, so events that start together keep the fixture's order.
        std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

        QJsonArray events;
        for (const auto& hit : std::as_const(hits))
            events.append(hit.second);
        return jsonReply(
            {{QStringLiteral("events"), events}, {QStringLiteral("unavailable_sources"), data.unavailableSources}});
    });
}

Reply prep(const RouteContext& ctx)
{
    return ctx.state.with([&](Fixture& data) {
        const auto found = data.preps.constFind(ctx.ids.at(0));
        if (found == data.preps.constEnd())
            return errorReply(404, QStringLiteral("not_found"), QStringLiteral("no preparation for that event"));
        return jsonReply({{QStringLiteral("prep"), *found}});
    });
}

} // namespace

QList<Route> calendarRoutes()
{
    return {
        {RoutePattern("GET", u"calendar/events/range"), eventsInRange},
        {RoutePattern("GET", u"calendar/events/*/prep"), prep},
    };
}

} // namespace bwfake
