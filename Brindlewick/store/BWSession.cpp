#include "Brindlewick/store/BWSession.h"

#include "Brindlewick/store/BWJsonValue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

using platform::Instant;

QString BWSession::originRawValue(Origin origin)
{
    return origin == Origin::native ? QStringLiteral("native") : QStringLiteral("web");
}

std::optional<BWSession::Origin> BWSession::originFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("web"))
        return Origin::web;
    if (raw == QLatin1String("native"))
        return Origin::native;
    return std::nullopt;
}

namespace {

double encodableSeconds(Instant instant)
{
    const double seconds = instant.secondsSince1970();
    if (!std::isfinite(seconds))
        throw BWEncodingError("session instant is not finite");
    return seconds;
}

// Reads an optional key: absent or null gives {true, nullopt}; a wrong type gives {false, ...}.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, const QString& key, std::optional<T>* out, Read read)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    return read(value, out);
}

bool readString(const QJsonValue& value, std::optional<QString>* out)
{
    if (!value.isString())
        return false;
    *out = value.toString();
    return true;
}

bool readInstant(const QJsonValue& value, std::optional<Instant>* out)
{
    if (!value.isDouble())
        return false;
    *out = Instant::fromSecondsSince1970(value.toDouble());
    return true;
}

} // namespace

QByteArray BWSession::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("accessToken"), accessToken);
    if (refreshToken)
        object.insert(QStringLiteral("refreshToken"), *refreshToken);
    if (expiresAt)
        object.insert(QStringLiteral("expiresAt"), encodableSeconds(*expiresAt));
    if (userID)
        object.insert(QStringLiteral("userID"), *userID);
    object.insert(QStringLiteral("updatedAt"), encodableSeconds(updatedAt));
    object.insert(QStringLiteral("origin"), originRawValue(origin));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BWSession> BWSession::fromJson(const QByteArray& json)
{
    const std::optional<QJsonValue> document = BWJson::parseValue(json);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->toObject();

    BWSession session;
    std::optional<QString> accessToken;
    std::optional<Instant> updatedAt;
    std::optional<QString> origin;
    if (!readOptional(object, QStringLiteral("accessToken"), &accessToken, readString) || !accessToken)
        return std::nullopt;
    if (!readOptional(object, QStringLiteral("updatedAt"), &updatedAt, readInstant) || !updatedAt)
        return std::nullopt;
    if (!readOptional(object, QStringLiteral("origin"), &origin, readString) || !origin)
        return std::nullopt;
    const std::optional<Origin> parsedOrigin = originFromRawValue(*origin);
    if (!parsedOrigin)
        return std::nullopt;
    if (!readOptional(object, QStringLiteral("refreshToken"), &session.refreshToken, readString)
        || !readOptional(object, QStringLiteral("expiresAt"), &session.expiresAt, readInstant)
        || !readOptional(object, QStringLiteral("userID"), &session.userID, readString))
        return std::nullopt;
    session.accessToken = *accessToken;
    session.updatedAt = *updatedAt;
    session.origin = *parsedOrigin;
    return session;
}
