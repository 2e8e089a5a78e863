#pragma once

#include "platform/Instant.h"

#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace bwfake {

class ServiceClock;

// What a sign-in or a renewal hands out.
struct MintedSession {
    QString accessToken;
    QString refreshToken;
    QString userID;
    platform::Instant expiresAt;
};

// Mints and checks the fake's tokens. Access tokens are unsigned JWTs
// ("header.payload." in base64url without padding) whose payload carries
// "sub", "exp" (whole seconds since 1970) and a random "jti" that keeps two
// tokens minted in the same second apart. Only tokens minted here are
// accepted; a refresh token is good for one renewal.
class TokenAuthority {
public:
    explicit TokenAuthority(const ServiceClock& clock)
        : m_clock(clock)
    {
    }

    void setAccessTokenLifetime(double seconds);
    double accessTokenLifetime() const;

    MintedSession mintSession(const QString& userID);
    // An access token whose expiry is a minute in the past.
    QString mintExpiredAccessToken(const QString& userID);

    // The user of a minted access token that has not expired by the clock.
    std::optional<QString> userOfAccessToken(const QString& token) const;

    // Spends the refresh token and mints a new pair for its user. Nothing when
    // the token is unknown or already spent.
    std::optional<MintedSession> renew(const QString& refreshToken);

    // A one-time sign-in code for the user, as a provider hands one to the
    // web app's callback; redeeming it mints a session. Nothing when the code
    // is unknown or already redeemed.
    QString mintSignInCode(const QString& userID);
    std::optional<MintedSession> redeemSignInCode(const QString& code);

    // Every token minted so far stops working.
    void invalidateAll();

    // Keeps the live access and refresh tokens in a file, so that a fake
    // started again with the same file still accepts the sessions it handed
    // out, as the service does across a client's restart. Reads the file
    // when it exists, then rewrites it (owner-only) after every change.
    // False, with the reason, when the file cannot be read or parsed.
    bool keepIn(const QString& path, QString* error);

private:
    struct AccessGrant {
        QString userID;
        platform::Instant expiresAt;
    };

    QString mintAccessTokenLocked(const QString& userID, platform::Instant expiresAt);
    MintedSession mintSessionLocked(const QString& userID);
    void saveLocked() const;

    const ServiceClock& m_clock;
    mutable std::mutex m_mutex;
    double m_lifetime = 3600;
    QHash<QString, AccessGrant> m_access;
    QHash<QString, QString> m_refresh; // live refresh token -> user id
    QHash<QString, QString> m_codes; // unredeemed sign-in code -> user id
    QString m_file; // where the tokens are kept; empty: nowhere
};

// base64url without padding.
QByteArray base64Url(const QByteArray& bytes);

} // namespace bwfake
