/*
 * Builds a token in layers: claims become compact JSON, header and payload are each encoded, and
 * the signature is appended exactly as it was given.
 */
#include "support/TestTokens.h"

#include <QJsonDocument>

QString base64url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString unsignedToken(const QByteArray& payload, const QString& signature)
{
    return base64url(R"({"alg":"none"})") + QLatin1Char('.') + base64url(payload) + QLatin1Char('.') + signature;
}

QString makeToken(const QJsonObject& claims)
{
    return unsignedToken(QJsonDocument(claims).toJson(QJsonDocument::Compact));
}
