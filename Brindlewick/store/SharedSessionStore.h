#pragma once

#include "Brindlewick/store/BWSessionStore.h"

#include <QString>
#include <memory>
#include <optional>

// The value of "BWKeychainAccessGroup" when it is text.
std::optional<QString> keychainAccessGroup();

// The process's session store: memory mirrored to the secret store when an
// access group is configured, else memory alone.
std::shared_ptr<BWSessionStore> sharedSessionStore();

// The rule behind sharedSessionStore, for a given group and secret store.
std::shared_ptr<BWSessionStore> makeSessionStore(const std::optional<QString>& accessGroup,
                                                 std::shared_ptr<BWSessionStore> keychain);
