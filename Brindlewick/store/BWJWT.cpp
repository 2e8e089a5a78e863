#include "Brindlewick/store/BWJWT.h"

#include "Brindlewick/store/BWJsonValue.h"

#include <QJsonObject>
#include <QStringList>

namespace BWJWT {

std::optional<Claims> decode(const QString& token)
{
    // Header, payload and signature, empty ones counted: dropping an empty
    // payload would read the claims from the signature.
    const QStringList pieces = token.split(QLatin1Char('.'));
    if (pieces.size() != 3 || pieces.at(1).isEmpty())
        return std::nullopt;

    QString payload = pieces.at(1);
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (payload.size() % 4 != 0)
        payload.append(QLatin1Char('='));

    // Strict: anything outside the alphabet, whitespace included, is refused.
    const QByteArray encoded = payload.toLatin1();
    if (encoded.size() != payload.size())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;

    const std::optional<QJsonValue> document = BWJson::parseValue(*decoded);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->toObject();

    Claims claims;
    if (const QJsonValue exp = object.value(QStringLiteral("exp")); exp.isDouble())
        claims.expiresAt = platform::Instant::fromSecondsSince1970(exp.toDouble());
    if (const QJsonValue sub = object.value(QStringLiteral("sub")); sub.isString())
        claims.subject = sub.toString();
    return claims;
}

} // namespace BWJWT
