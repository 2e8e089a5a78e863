#pragma once

#include "Brindlewick/store/BWSessionStore.h"
#include "platform/SecretStore.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

// A failed secret-store operation, with the store's status code.
struct BWKeychainError : std::exception {
    explicit BWKeychainError(int32_t code)
        : status(code)
    {
    }
    const char* what() const noexcept override { return "secret store operation failed"; }
    bool operator==(const BWKeychainError& other) const { return status == other.status; }
    int32_t status;
};

// Keeps the session as one generic-password item in the secret store, shared
// with the widget extension through the access group.
class BWKeychain final : public BWSessionStore {
public:
    BWKeychain(QString service, QString account, std::optional<QString> accessGroup,
               platform::SecretStore& backend = platform::SecretStore::system());

    // The process's item: service "com.brindlewick.desktop.session", account
    // "session", in the configured access group.
    static BWKeychain& shared();

    std::optional<BWSession> load() override;
    void save(const BWSession& session) override;
#ifndef BW_WIDGET_EXTENSION
    void clear() override;
#endif

    const QString service;
    const QString account;
    const std::optional<QString> accessGroup;

    static constexpr const char* label = "Brindlewick session";

private:
    platform::SecretQuery query() const;
    platform::SecretStore& m_backend;
};
