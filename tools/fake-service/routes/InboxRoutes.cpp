/*
 * Serves the inbox in pages that a client walks by cursor. A request's cursor is decoded to an
 * offset, the items of one status are collected and sorted, a slice is cut at that offset, and the
 * offset after it is encoded as the next cursor. The cursor carries neither status nor limit, so a
 * client has to repeat them for each page.
 */
#include "tools/fake-service/ServiceState.h"
#include "tools/fake-service/Tokens.h"
#include "tools/fake-service/routes/Routes.h"

#include <QJsonArray>

#include <algorithm>

namespace bwfake {

namespace {

// The cursor names the position of the next page. It is opaque to clients
// and checked here, so a mangled cursor is refused rather than misread.
const QByteArray cursorPrefix = "inbox-page:";

// The inverse of decodeCursor: offset 50 becomes the base64url form of "inbox-page:50".
QString encodeCursor(qsizetype offset)
{
    return QString::fromLatin1(base64Url(cursorPrefix + QByteArray::number(offset)));
}

std::optional<qsizetype> decodeCursor(const QString& cursor)
{
    // Without the abort option Qt skips invalid characters, and a damaged cursor could still
    // decode to something.
    const auto decoded = QByteArray::fromBase64Encoding(cursor.toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                            | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith(cursorPrefix))
        return std::nullopt;
    bool ok = false;
    const qsizetype offset = decoded.decoded.mid(cursorPrefix.size()).toLongLong(&ok);
    // A negative offset would index before the start of the list.
    if (!ok || offset < 0)
        return std::nullopt;
    return offset;
}

QString itemStatus(const QJsonObject& item)
{
    // An item without a string status counts as active, so it appears in the default listing.
    const QJsonValue status = item.value(QStringLiteral("status"));
    return status.isString() ? status.toString() : QStringLiteral("active");
}

// Items of the requested status (default "active"), newest first, in pages
// of limit items.
Reply listInbox(const RouteContext& ctx)
{
    Reply bad;
    const std::optional<int> limit = params::integer(ctx.request, QStringLiteral("limit"), 50, 1, 500, &bad);
    if (!limit)
        return bad;
    qsizetype offset = 0;
    // A cursor that is present but empty is refused, since it lacks the prefix; leaving it out is
    // the way to ask for the first page.
    if (ctx.request.hasQueryItem(QStringLiteral("cursor"))) {
        const std::optional<qsizetype> decoded = decodeCursor(ctx.request.queryItem(QStringLiteral("cursor")));
        if (!decoded)
            return errorReply(400, QStringLiteral("invalid_cursor"));
        offset = *decoded;
    }
    const QString status = ctx.request.hasQueryItem(QStringLiteral("status"))
        ? ctx.request.queryItem(QStringLiteral("status"))
        : QStringLiteral("active");

    return ctx.state.with([&](Fixture& data) {
        QList<std::pair<qint64, QJsonObject>> items;
        // Counted over every item of the requested status, not just this page, so the counts do
        // not depend on cursor or limit.
        int focus = 0, other = 0;
        for (const QJsonObject& item : std::as_const(data.inbox)) {
            if (itemStatus(item) != status)
                continue;
            items.append({msecsOf(item, QStringLiteral("received_at")).value_or(0), item});
            const QString placement = item.value(QStringLiteral("placement")).toString();
            // The comparison adds 1 or 0. An item with another placement is listed but counted in
            // neither.
            focus += placement == QLatin1String("focus");
            other += placement == QLatin1String("other");
        }
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

        QJsonArray page;
        for (qsizetype i = offset; i < items.size() && i < offset + *limit; ++i)
            page.append(items.at(i).second);
        // With 120 items and a limit of 50 the pages start at 0, 50 and 100; at 100, 150 < 120 is
        // false, so next_cursor is null and the walk ends.
        const bool hasMore = offset + *limit < items.size();
        return jsonReply({{QStringLiteral("items"), page},
                          {QStringLiteral("view_counts"),
                           QJsonObject{{QStringLiteral("focus"), focus}, {QStringLiteral("other"), other}}},
                          {QStringLiteral("has_more"), hasMore},
                          {QStringLiteral("next_cursor"),
                           hasMore ? QJsonValue(encodeCursor(offset + *limit)) : QJsonValue(QJsonValue::Null)}});
    });
}

} // namespace

QList<Route> inboxRoutes()
{
    return {
        {RoutePattern("GET", u"inbox"), listInbox},
    };
}

} // namespace bwfake
