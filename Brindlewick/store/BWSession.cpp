/*
 * Turns a session into compact JSON and back, applying the same token check in both directions.
 * Writing throws BWEncodingError for a value it refuses, while reading answers nothing. Reading
 * goes through a small helper that separates a missing key from a wrongly typed one, which leaves
 * the caller to decide which fields are required.
 */
#include "Brindlewick/store/BWSession.h"

#include "Brindlewick/store/BWJsonValue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

using platform::Instant;

bool BWSession::isWellFormedToken(QStringView token)
{
    // Ends as the length of the part before the trailing "=" run: "abc==" gives 3, and "==" gives
    // 0, which is refused below.
    qsizetype padding = token.size();
    while (padding > 0 && token.at(padding - 1) == u'=')
        --padding;
    if (padding == 0)
        return false;
    // "=" is not in this set, so one inside the token fails: "a=b" has no trailing run and is
    // refused at its second character.
    return std::all_of(token.begin(), token.begin() + padding, [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
            || u == u'.' || u == u'_' || u == u'~' || u == u'+' || u == u'/';
    });
}

bool BWSession::hasWellFormedTokens() const
{
    return isWellFormedToken(accessToken) && (!refreshToken || refreshToken->isEmpty() || isWellFormedToken(*refreshToken));
}

// These words are what a stored session carries, so changing one makes fromJson refuse sessions
// saved earlier.
QString BWSession::originRawValue(Origin origin)
{
    return origin == Origin::native ? QStringLiteral("native") : QStringLiteral("web");
}

// The match is exact and case-sensitive, and an unknown word makes fromJson refuse the session
// rather than assume web.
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
    // `out` stays untouched here and keeps the nullopt the caller started with. True alone does
    // not mean a value was found, so fromJson tests its required keys again.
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
    if (!hasWellFormedTokens())
        throw BWEncodingError("session token is not well-formed");
    // Half a surrogate pair would be written as an escape that no reader takes.
    if (userID && !userID->isValidUtf16())
        throw BWEncodingError("session user id is not valid text");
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
    // A wrong type refuses the whole session even for these optional keys; a bad expiresAt, say,
    // would otherwise pass as one that was never given.
    if (!readOptional(object, QStringLiteral("refreshToken"), &session.refreshToken, readString)
        || !readOptional(object, QStringLiteral("expiresAt"), &session.expiresAt, readInstant)
        || !readOptional(object, QStringLiteral("userID"), &session.userID, readString))
        return std::nullopt;
    session.accessToken = *accessToken;
    session.updatedAt = *updatedAt;
    session.origin = *parsedOrigin;
    // Checked once both tokens are in place, so stored bytes meet the same rule as a session about
    // to be written.
    if (!session.hasWellFormedTokens())
        return std::nullopt;
    return session;
}
