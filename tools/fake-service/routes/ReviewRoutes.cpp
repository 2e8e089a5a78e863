/*
 * Lists review items and records decisions on them. Accepting and rejecting both go through
 * decide, which writes the outcome into the fixture's own item, so a later listing filtered by
 * status sees it. An item moves from pending to decided once and does not move back here.
 */
#include "tools/fake-service/ServiceState.h"
#include "tools/fake-service/routes/Routes.h"

#include <QJsonArray>

namespace bwfake {

namespace {

// An item without a string review_status is pending, so a fixture need not spell it out.
QString reviewStatus(const QJsonObject& item)
{
    const QJsonValue status = item.value(QStringLiteral("review_status"));
    return status.isString() ? status.toString() : QStringLiteral("pending");
}

// Without a status item every review item is listed.
Reply listItems(const RouteContext& ctx)
{
    Reply bad;
    const std::optional<int> limit = params::integer(ctx.request, QStringLiteral("limit"), 100, 1, 500, &bad);
    if (!limit)
        return bad;
    // Presence is what turns the filter on: an empty status still filters, and matches no item
    // that lacks a status.
    const bool filtered = ctx.request.hasQueryItem(QStringLiteral("status"));
    const QString wanted = ctx.request.queryItem(QStringLiteral("status"));

    return ctx.state.with([&](Fixture& data) {
        QJsonArray items;
        for (const QJsonObject& item : std::as_const(data.reviewItems)) {
            // The limit counts matches, not items looked at, and the result keeps the fixture's
            // order.
            if (items.size() < *limit && (!filtered || reviewStatus(item) == wanted))
                items.append(item);
        }
        return jsonReply({{QStringLiteral("items"), items}});
    });
}

// Records the decision; the item then leaves the pending list. A decision
// on an item already decided is answered like the first and changes nothing.
Reply decide(const RouteContext& ctx, const QString& decision)
{
    Reply bad;
    // The body's content is not used, but it must be a JSON object, so a bodiless POST gets a 400
    // and decides nothing.
    if (!params::jsonBody(ctx.request, &bad))
        return bad;
    return ctx.state.with([&](Fixture& data) {
        const qsizetype index = indexOfId(data.reviewItems, ctx.ids.at(0));
        if (index < 0)
            return errorReply(404, QStringLiteral("not_found"), QStringLiteral("no review item with that id"));
        // A reference, so that the inserts below change the stored item and not a copy.
        QJsonObject& item = data.reviewItems[index];
        // The first decision wins: rejecting an accepted item returns it still accepted, with its
        // first reviewed_at.
        if (reviewStatus(item) == QLatin1String("pending")) {
            item.insert(QStringLiteral("review_status"), decision);
            item.insert(QStringLiteral("reviewed_at"), isoUTC(ctx.now));
        }
        return jsonReply({{QStringLiteral("item"), item}});
    });
}

// A route's handler is a plain function pointer and cannot carry the decision, hence one small
// function for each.
Reply accept(const RouteContext& ctx)
{
    return decide(ctx, QStringLiteral("accepted"));
}
Reply reject(const RouteContext& ctx)
{
    return decide(ctx, QStringLiteral("rejected"));
}

} // namespace

QList<Route> reviewRoutes()
{
    return {
        {RoutePattern("GET", u"review/items"), listItems},
        {RoutePattern("POST", u"review/items/*/accept"), accept},
        {RoutePattern("POST", u"review/items/*/reject"), reject},
        // Chat approvals are decided on the same items.
        {RoutePattern("POST", u"chat/v2/approvals/*/approve"), accept},
        {RoutePattern("POST", u"chat/v2/approvals/*/reject"), reject},
    };
}

} // namespace bwfake
