#pragma once

#include "Brindlewick/store/AppURL.h"
#include "Brindlewick/store/BWSessionStore.h"
#include "platform/SecretStore.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <exception>
#include <functional>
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
// with the widget extension through the access group. The item of the
// built-in service is the one it has always been; a session with any other
// web app (`appURL`, asked on every call) is kept in an item of its own that
// carries that app's origin, so that neither ever answers for the other.
class BWKeychain final : public BWSessionStore {
public:
    BWKeychain(QString service, QString account, std::optional<QString> accessGroup,
               platform::SecretStore& backend = platform::SecretStore::system(),
               std::function<QUrl()> appURL = sharedAppURL);

    // The process's item: service "com.brindlewick.desktop.session", account
    // "session", in the configured access group, for the web app of
    // sharedAppURL().
    static BWKeychain& shared();

    // The app URL an item for `appURL` carries: nothing for the built-in
    // service's origin, else the origin of `appURL`.
    static std::optional<QString> itemAppURL(const QUrl& appURL);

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
    std::function<QUrl()> m_appURL;
};
