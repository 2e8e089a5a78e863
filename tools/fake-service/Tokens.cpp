/*
 * Mints random access tokens, refresh tokens and sign-in codes, keeps them in hashes with their
 * users and accepts one only when it is found there; the JWT text is not decoded again. One mutex
 * guards the hashes, the lifetime and the file path. Methods ending in Locked expect the caller to
 * hold it, because it is not recursive. Changes to access or refresh tokens end in saveLocked,
 * which does nothing until keepIn has set a path.
 */
#include "tools/fake-service/Tokens.h"

#include "tools/fake-service/ServiceClock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cmath>

namespace bwfake {

namespace {
// Returns two hex digits per byte, so 16 bytes give 32 characters. bytes must be a multiple of 4:
// fillRange writes whole 32-bit words, and the rest of the uninitialized buffer would keep
// arbitrary content.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}
} // namespace

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

void TokenAuthority::setAccessTokenLifetime(double seconds)
{
    std::lock_guard lock(m_mutex);
    // Applies to tokens minted from now on; existing grants keep the expiry they were stored with.
    m_lifetime = seconds;
}

double TokenAuthority::accessTokenLifetime() const
{
    std::lock_guard lock(m_mutex);
    return m_lifetime;
}

QString TokenAuthority::mintAccessTokenLocked(const QString& userID, platform::Instant expiresAt)
{
    // Whole seconds, as a service would write them; rounded down so the
    // token never outlives what its claim says.
    const double exp = std::floor(expiresAt.secondsSince1970());
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QJsonObject payload{
        {QStringLiteral("sub"), userID},
        {QStringLiteral("exp"), exp},
        {QStringLiteral("jti"), randomHex(16)},
    };
    // The signature part is empty, but its dot stays, as a compact JWT has three parts.
    const QString token = QString::fromLatin1(base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
                                              + base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.');
    // The grant stores the same rounded expiry as the claim, so client and server agree: for
    // 1000.7 both hold 1000.
    m_access.insert(token, AccessGrant{userID, platform::Instant::fromSecondsSince1970(exp)});
    return token;
}

MintedSession TokenAuthority::mintSessionLocked(const QString& userID)
{
    MintedSession session;
    session.userID = userID;
    session.accessToken = mintAccessTokenLocked(userID, m_clock.now().addingSeconds(m_lifetime));
    // Read back from the grant, so the session reports the rounded expiry and not the exact sum of
    // now and the lifetime.
    session.expiresAt = m_access.value(session.accessToken).expiresAt;
    session.refreshToken = QStringLiteral("rt_") + randomHex(24);
    m_refresh.insert(session.refreshToken, userID);
    saveLocked();
    return session;
}

MintedSession TokenAuthority::mintSession(const QString& userID)
{
    std::lock_guard lock(m_mutex);
    return mintSessionLocked(userID);
}

QString TokenAuthority::mintExpiredAccessToken(const QString& userID)
{
    std::lock_guard lock(m_mutex);
    // The grant is stored like any other, so userOfAccessToken finds it and refuses it for its
    // expiry, not as an unknown token.
    const QString token = mintAccessTokenLocked(userID, m_clock.now().addingSeconds(-60));
    saveLocked();
    return token;
}

std::optional<QString> TokenAuthority::userOfAccessToken(const QString& token) const
{
    const platform::Instant now = m_clock.now();
    std::lock_guard lock(m_mutex);
    const auto grant = m_access.constFind(token);
    // The expiry instant itself is too late: a grant until 1000 works at 999.9 and fails at 1000.
    if (grant == m_access.constEnd() || !(now < grant->expiresAt))
        return std::nullopt;
    return grant->userID;
}

std::optional<MintedSession> TokenAuthority::renew(const QString& refreshToken)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_refresh.constFind(refreshToken);
    if (found == m_refresh.constEnd())
        return std::nullopt;
    // Copied before the erase, which invalidates the iterator.
    const QString userID = *found;
    // Spending the old token and minting the new pair happen under one lock, so of two threads
    // renewing with the same token only one gets a session.
    m_refresh.erase(found);
    return mintSessionLocked(userID); // saves
}

QString TokenAuthority::mintSignInCode(const QString& userID)
{
    std::lock_guard lock(m_mutex);
    // Codes are kept in memory only; saveLocked does not write them, so they do not survive a
    // restart.
    const QString code = QStringLiteral("code_") + randomHex(16);
    m_codes.insert(code, userID);
    return code;
}

std::optional<MintedSession> TokenAuthority::redeemSignInCode(const QString& code)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_codes.constFind(code);
    if (found == m_codes.constEnd())
        return std::nullopt;
    const QString userID = *found;
    // Erased under the same lock as the lookup, so a code yields one session.
    m_codes.erase(found);
    return mintSessionLocked(userID);
}

void TokenAuthority::invalidateAll()
{
    std::lock_guard lock(m_mutex);
    m_access.clear();
    m_refresh.clear();
    m_codes.clear();
    // Writes two empty lists, so reading the file again does not bring the old tokens back.
    saveLocked();
}

// The file: {"access": [{"token", "user", "exp"}], "refresh": [{"token", "user"}]}.
bool TokenAuthority::keepIn(const QString& path, QString* error)
{
    std::lock_guard lock(m_mutex);
    QFile file(path);
    // A missing file is no error: nothing is read, and the save at the end creates it.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return false;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        // Only something other than a JSON object is refused. A missing list reads as empty, and a
        // grant without "exp" gets 0, the start of 1970.
        if (!document.isObject()) {
            *error = QStringLiteral("%1: not a token file (%2)").arg(path, parseError.errorString());
            return false;
        }
        // Grants from the file join those already in memory; for a token present in both, the
        // file's entry replaces the other.
        for (const QJsonValue& grant : document.object().value(QStringLiteral("access")).toArray()) {
            const QJsonObject o = grant.toObject();
            m_access.insert(
                o.value(QStringLiteral("token")).toString(),
                AccessGrant{o.value(QStringLiteral("user")).toString(),
                            platform::Instant::fromSecondsSince1970(o.value(QStringLiteral("exp")).toDouble())});
        }
        for (const QJsonValue& grant : document.object().value(QStringLiteral("refresh")).toArray()) {
            const QJsonObject o = grant.toObject();
            m_refresh.insert(o.value(QStringLiteral("token")).toString(), o.value(QStringLiteral("user")).toString());
        }
    }
    // Set after a good read only, so a file that fails to parse is not adopted and overwritten.
    m_file = path;
    // Also rewrites the file without the grants that expired since the last save.
    saveLocked();
    return true;
}

void TokenAuthority::saveLocked() const
{
    if (m_file.isEmpty())
        return;
    // The clock takes its own mutex while m_mutex is held, so a clock that called back into this
    // class would deadlock.
    const platform::Instant now = m_clock.now();
    QJsonArray access;
    for (auto grant = m_access.constBegin(); grant != m_access.constEnd(); ++grant) {
        // Expired grants are left out of the file but stay in m_access, where userOfAccessToken
        // refuses them.
        if (now < grant->expiresAt)
            access.append(QJsonObject{{QStringLiteral("token"), grant.key()},
                                      {QStringLiteral("user"), grant->userID},
                                      {QStringLiteral("exp"), grant->expiresAt.secondsSince1970()}});
    }
    QJsonArray refresh;
    for (auto grant = m_refresh.constBegin(); grant != m_refresh.constEnd(); ++grant)
        refresh.append(QJsonObject{{QStringLiteral("token"), grant.key()}, {QStringLiteral("user"), grant.value()}});
    // QSaveFile writes to a temporary file, and commit puts it in place of the old one, so an
    // interrupted save leaves the previous tokens readable.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The mode is set before the write, because the content is working tokens.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("access"), access}, {QStringLiteral("refresh"), refresh}})
                   .toJson(QJsonDocument::Compact));
    file.commit();
}

} // namespace bwfake
