#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Bearer tokens in the service's layout (header.payload.signature, each
// base64url without padding), unsigned: readers here never check signatures.

// `bytes` in base64url without padding.
QString base64url(const QByteArray& bytes);

// A token whose payload is `payload` as given, which need not be JSON, and
// whose last part is `signature` as given (empty: the token ends in a dot).
QString unsignedToken(const QByteArray& payload, const QString& signature = QStringLiteral("sig"));

// A token carrying `claims`.
QString makeToken(const QJsonObject& claims);
