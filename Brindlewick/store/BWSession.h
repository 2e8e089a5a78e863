#pragma once

#include "platform/Instant.h"

#include <QByteArray>
#include <QString>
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

    static QString originRawValue(Origin origin);
    static std::optional<Origin> originFromRawValue(const QString& raw);

    // The stored JSON form: field names as keys, instants as seconds since 1970,
    // absent optionals left out. Throws BWEncodingError for an instant that JSON
    // cannot hold (not finite).
    QByteArray toJson() const;
    // Nothing when the bytes are not a whole, well-typed session.
    static std::optional<BWSession> fromJson(const QByteArray& json);
};

// A value could not be encoded.
class BWEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
