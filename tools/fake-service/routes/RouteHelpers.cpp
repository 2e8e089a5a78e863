/*
 * Builds the replies and reads the parameters, bodies and times that the route handlers share. A
 * params helper that refuses its input returns nothing and fills bad, which the caller then
 * returns as its reply; on success bad is left untouched.
 */
#include "tools/fake-service/routes/Routes.h"

#include "tools/fake-service/ZonedTime.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cmath>

namespace bwfake {

Reply jsonReply(const QJsonObject& object, int status)
{
    return Reply{status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

Reply errorReply(int status, const QString& code, const QString& message)
{
    QJsonObject body{{QStringLiteral("error"), code}};
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    return jsonReply(body, status);
}

namespace params {

std::optional<int> integer(const RecordedRequest& request, const QString& name, int fallback, int min, int max,
                           Reply* bad)
{
    // The fallback is returned as given, without a range check.
    if (!request.hasQueryItem(name))
        return fallback;
    bool ok = false;
    const int value = request.queryItem(name).toInt(&ok);
    // ok is also false for a number too large for an int, so overflow gets the same 400.
    if (!ok || value < min || value > max) {
        *bad = errorReply(400, QStringLiteral("invalid_parameter"),
                          QStringLiteral("%1 must be an integer from %2 to %3").arg(name).arg(min).arg(max));
        return std::nullopt;
    }
    return value;
}

std::optional<QJsonObject> jsonBody(const RecordedRequest& request, Reply* bad)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    // Valid JSON is not enough: an array is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *bad = errorReply(400, QStringLiteral("invalid_body"), QStringLiteral("the body must be a JSON object"));
        return std::nullopt;
    }
    return document.object();
}

} // namespace params

QString isoUTC(platform::Instant instant)
{
    // floor rounds towards the past before 1970 as well: -0.5 becomes -1, where the cast alone
    // would give 0.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(instant.secondsSince1970())), Qt::UTC)
        .toString(Qt::ISODate);
}

std::optional<qint64> msecsOf(const QJsonObject& record, const QString& key)
{
    // A missing or non-string value reads as an empty string, which has no zoned form, so the
    // result is nothing and the caller picks its substitute.
    return zonedMsecs(record.value(key).toString());
}

} // namespace bwfake
