#include "tools/fake-service/Tokens.h"

#include "tools/fake-service/ServiceClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cmath>

namespace bwfake {

namespace {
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
    const QString token = QString::fromLatin1(base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.'
                                              + base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.');
    m_access.insert(token, AccessGrant{userID, platform::Instant::fromSecondsSince1970(exp)});
    return token;
}

MintedSession TokenAuthority::mintSessionLocked(const QString& userID)
{
    MintedSession session;
    session.userID = userID;
    session.accessToken = mintAccessTokenLocked(userID, m_clock.now().addingSeconds(m_lifetime));
    session.expiresAt = m_access.value(session.accessToken).expiresAt;
    session.refreshToken = QStringLiteral("rt_") + randomHex(24);
    m_refresh.insert(session.refreshToken, userID);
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
    return mintAccessTokenLocked(userID, m_clock.now().addingSeconds(-60));
}

std::optional<QString> TokenAuthority::userOfAccessToken(const QString& token) const
{
    const platform::Instant now = m_clock.now();
    std::lock_guard lock(m_mutex);
    const auto grant = m_access.constFind(token);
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
    const QString userID = *found;
    m_refresh.erase(found);
    return mintSessionLocked(userID);
}

QString TokenAuthority::mintSignInCode(const QString& userID)
{
    std::lock_guard lock(m_mutex);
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
    m_codes.erase(found);
    return mintSessionLocked(userID);
}

void TokenAuthority::invalidateAll()
{
    std::lock_guard lock(m_mutex);
    m_access.clear();
    m_refresh.clear();
    m_codes.clear();
}

} // namespace bwfake
