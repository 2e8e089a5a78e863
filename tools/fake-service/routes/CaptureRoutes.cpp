/*
 * Lists the captures in pages and adds new ones. Both handlers check the request first and enter
 * state.with only once it is valid, so a refused request never touches the fixture. A created
 * capture goes into the same list that the listing reads, so it shows up there from then on.
 */
#include "tools/fake-service/ServiceState.h"
#include "tools/fake-service/routes/Routes.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace bwfake {

namespace {

// Copies just the keys that the capture has, so an absent one stays absent in the summary and does
// not turn into null.
QJsonObject summaryOf(const QJsonObject& capture)
{
    QJsonObject summary;
    for (const char* key : {"id", "type", "created_at", "source_platform"}) {
        const QString name = QString::fromLatin1(key);
        if (capture.contains(name))
            summary.insert(name, capture.value(name));
    }
    return summary;
}

// Pages by offset, sorted by creation time.
Reply listCaptures(const RouteContext& ctx)
{
    Reply bad;
    const std::optional<int> limit = params::integer(ctx.request, QStringLiteral("limit"), 20, 1, 500, &bad);
    if (!limit)
        return bad;
    const std::optional<int> offset =
        params::integer(ctx.request, QStringLiteral("offset"), 0, 0, std::numeric_limits<int>::max(), &bad);
    if (!offset)
        return bad;
    const QString sortBy = ctx.request.hasQueryItem(QStringLiteral("sort_by"))
        ? ctx.request.queryItem(QStringLiteral("sort_by"))
        : QStringLiteral("created_at");
    const QString direction = ctx.request.hasQueryItem(QStringLiteral("sort_direction"))
        ? ctx.request.queryItem(QStringLiteral("sort_direction"))
        : QStringLiteral("desc");
    const QString view = ctx.request.queryItem(QStringLiteral("view"));
    // Creation time is the one sort key accepted. An empty view passes and gives whole captures,
    // like "full".
    if (sortBy != QLatin1String("created_at")
        || (direction != QLatin1String("desc") && direction != QLatin1String("asc"))
        || (!view.isEmpty() && view != QLatin1String("summary") && view != QLatin1String("full")))
        return errorReply(
            400, QStringLiteral("invalid_parameter"),
            QStringLiteral("sort_by must be created_at, sort_direction asc or desc, view summary or full"));

    return ctx.state.with([&](Fixture& data) {
        QList<std::pair<qint64, QJsonObject>> captures;
        // A capture without a readable created_at counts as 1970: after the present-day ones when
        // descending, before them when ascending.
        for (const QJsonObject& capture : std::as_const(data.captures))
            captures.append({msecsOf(capture, QStringLiteral("created_at")).value_or(0), capture});
        const bool descending = direction == QLatin1String("desc");
        // Captures of the same moment compare as equal in both directions, so the stable sort
        // leaves them in fixture order and pages do not shuffle between requests.
        std::stable_sort(captures.begin(), captures.end(), [&](const auto& a, const auto& b) {
            return descending ? a.first > b.first : a.first < b.first;
        });

        QJsonArray page;
        // The offset may be as large as an int can hold, so it is widened before the limit is
        // added; the sum would overflow an int. An offset past the end gives an empty page, not an
        // error.
        for (qsizetype i = *offset; i < captures.size() && i < qsizetype(*offset) + *limit; ++i)
            page.append(view == QLatin1String("summary") ? summaryOf(captures.at(i).second) : captures.at(i).second);
        // With 45 captures and a limit of 20, offset 20 has more (40 < 45) and offset 40 does not
        // (60 < 45 is false).
        const qsizetype total = captures.size();
        return jsonReply({{QStringLiteral("data"), page},
                          {QStringLiteral("pagination"),
                           QJsonObject{{QStringLiteral("total"), static_cast<qint64>(total)},
                                       {QStringLiteral("limit"), *limit},
                                       {QStringLiteral("offset"), *offset},
                                       {QStringLiteral("has_more"), qsizetype(*offset) + *limit < total}}}});
    });
}

// Keeps the body as sent, under a new id and the fake's time of creation.
Reply createCapture(const RouteContext& ctx)
{
    Reply bad;
    std::optional<QJsonObject> capture = params::jsonBody(ctx.request, &bad);
    if (!capture)
        return bad;

    return ctx.state.with([&](Fixture& data) {
        // Starts one past the current count and skips ids already taken: with 3 captures the first
        // try is cap_new_4. Choosing the id and appending the capture share one with call.
        qsizetype number = data.captures.size() + 1;
        QString id;
        do
            id = QStringLiteral("cap_new_%1").arg(number++);
        while (indexOfId(data.captures, id) >= 0);
        // insert replaces a value that is already there, so an id or created_at sent by the client
        // is overwritten.
        capture->insert(QStringLiteral("id"), id);
        capture->insert(QStringLiteral("created_at"), isoUTC(ctx.now));
        data.captures.append(*capture);
        return jsonReply(*capture, 201);
    });
}

} // namespace

QList<Route> captureRoutes()
{
    return {
        {RoutePattern("GET", u"captures"), listCaptures},
        {RoutePattern("POST", u"captures"), createCapture},
    };
}

} // namespace bwfake
