#pragma once

#include "platform/Instant.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <stdexcept>

// The user's sign-in session: the bearer token, the token that renews it and
// what is known about them.
struct BWSession {
    enum class Origin { web, native };

    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<platform::Instant> expiresAt;
    std::optional<QString> userID;
    platform::Instant updatedAt;
    Origin origin = Origin::web;

    bool operator==(const BWSession&) const = default;

    // True when `token` may sign a request: the token form of bearer
    // authentication (one or more letters, digits, "-", ".", "_", "~", "+"
    // or "/", then any "=" padding). Every token that enters a session is
    // checked with this: nothing else reaches a header or the store.
    static bool isWellFormedToken(QStringView token);
    // An access token that is well-formed, and a refresh token that is
    // well-formed or empty (an empty one renews nothing).
    bool hasWellFormedTokens() const;

    static QString originRawValue(Origin origin);
    static std::optional<Origin> originFromRawValue(const QString& raw);

    // The stored JSON form: field names as keys, instants as seconds since 1970,
    // absent optionals left out. Throws BWEncodingError for an instant that JSON
    // cannot hold (not finite), for tokens that are not well-formed and for a
    // user id holding half a surrogate pair, so that nothing is written that
    // fromJson would refuse.
    QByteArray toJson() const;
    // Nothing when the bytes are not a whole, well-typed session with
    // well-formed tokens.
    static std::optional<BWSession> fromJson(const QByteArray& json);
};

// A value could not be encoded.
class BWEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
