/*
 * Turns the raw bytes of a feed into a release, or into the reason for refusing it, and orders
 * version strings. Reading goes in a fixed order: key, size, signature line, signature, then JSON
 * and its fields. It stops at the first failure, so the JSON parser sees only bytes the key has
 * signed. Reading and comparing share versionNumbers, so a version that was read can also be
 * compared.
 */
#include "Brindlewick/shell/update/UpdateFeed.h"

#include "Brindlewick/shell/update/Ed25519.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace UpdateFeed {

namespace {

std::optional<QByteArray> strictBase64(const QByteArray& text)
{
    // Without the abort flag Qt skips characters outside the alphabet and decodes the rest, so a
    // damaged key or signature would pass as some other value.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QList<quint64>> versionNumbers(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return std::nullopt;
    QList<quint64> numbers;
    for (const QString& part : parts) {
        // Digits only: no signs, spaces or suffixes, and no more than fit.
        if (part.isEmpty() || part.size() > 9)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        numbers.append(part.toULongLong());
    }
    return numbers;
}

} // namespace

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    const std::optional<QList<quint64>> left = versionNumbers(a);
    const std::optional<QList<quint64>> right = versionNumbers(b);
    if (!left || !right)
        return std::nullopt;
    // Numbers are compared, not text: "1.10" against "1.9.3" differs at 10 and 9 and gives 1. The
    // shorter list is padded with 0.
    for (qsizetype i = 0; i < std::max(left->size(), right->size()); ++i) {
        const quint64 l = left->value(i, 0);
        const quint64 r = right->value(i, 0);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

std::variant<UpdateRelease, Problem> read(const QByteArray& feed, const QString& publicKey)
{
    const std::optional<QByteArray> key = strictBase64(publicKey.trimmed().toLatin1());
    if (!key || key->size() != Ed25519::PublicKeySize)
        return Problem::unusableKey;
    if (feed.size() > MaximumSize)
        return Problem::malformed;

    const qsizetype lineEnd = feed.indexOf('\n');
    if (lineEnd < 0)
        return Problem::badSignature;
    // Trimming lets the line end in "\r\n"; the payload is left untouched, since the signature
    // covers its exact bytes.
    const std::optional<QByteArray> signature = strictBase64(feed.left(lineEnd).trimmed());
    const QByteArray payload = feed.mid(lineEnd + 1);
    if (!signature || !Ed25519::verify(*key, *signature, payload))
        return Problem::badSignature;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Problem::malformed;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue url = object.value(QLatin1String("url"));
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (!version.isString() || !versionNumbers(version.toString()) || !url.isString())
        return Problem::malformed;
    // Missing notes become an empty string below; a null or a number is refused.
    if (!notes.isUndefined() && !notes.isString())
        return Problem::malformed;
    // The link goes to the user's browser: a web page over https, nothing else.
    const QUrl link(url.toString(), QUrl::StrictMode);
    if (!link.isValid() || link.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || link.host().isEmpty() || !link.userInfo().isEmpty())
        return Problem::malformed;
    return UpdateRelease{version.toString(), link, notes.toString()};
}

} // namespace UpdateFeed
