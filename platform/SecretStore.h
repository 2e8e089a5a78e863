#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// Status codes of secret-store operations. The values are those the
// session store's callers have always branched on.
namespace SecretStatus {
constexpr int32_t success = 0;
constexpr int32_t itemNotFound = -25300;
constexpr int32_t duplicateItem = -25299;
constexpr int32_t interactionNotAllowed = -25308; // the item or collection is locked; we never prompt
constexpr int32_t notAvailable = -25291; // no secret service to talk to
constexpr int32_t failure = -26276; // any other failure of the service
} // namespace SecretStatus

// Identifies one generic-password item.
struct SecretQuery {
    QString service;
    QString account;
    std::optional<QString> accessGroup; // matches items of any group when absent
    // The web app an item is kept for when it is not the built-in one. A
    // query without it matches only items without it, and the reverse, so
    // that items of another web app never answer for the built-in one.
    std::optional<QString> appURL = std::nullopt;
};

// A store of generic-password items. Never shows a prompt: an operation that
// would need one fails with interactionNotAllowed.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The data of the one matching item.
    virtual int32_t copyData(const SecretQuery& query, QByteArray* data) = 0;
    // Replaces the data of the matching item; itemNotFound when there is none.
    virtual int32_t update(const SecretQuery& query, const QByteArray& data) = 0;
    // Creates an item; duplicateItem when a matching one exists.
    virtual int32_t add(const SecretQuery& query, const QString& label, const QByteArray& data) = 0;
    // Deletes every matching item; itemNotFound when there is none.
    virtual int32_t remove(const SecretQuery& query) = 0;

    // The user's Secret Service (freedesktop) through libsecret.
    static SecretStore& system();
};

} // namespace platform
