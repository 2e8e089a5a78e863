#pragma once

#include "platform/SecretStore.h"

namespace platform {

// SecretStore over the freedesktop Secret Service (libsecret, synchronous
// calls). Items carry the attributes "service", "account" and, when given,
// "accessGroup" and "appURL". Locked items and collections are reported,
// never unlocked.
class LibsecretStore final : public SecretStore {
public:
    int32_t copyData(const SecretQuery& query, QByteArray* data) override;
    int32_t update(const SecretQuery& query, const QByteArray& data) override;
    int32_t add(const SecretQuery& query, const QString& label, const QByteArray& data) override;
    int32_t remove(const SecretQuery& query) override;
};

} // namespace platform
