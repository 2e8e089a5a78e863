/*
 * Chooses once per process where the session lives: in memory mirrored to the keychain when an
 * access group is configured, otherwise in memory alone, where it ends with the process.
 */
#include "Brindlewick/store/SharedSessionStore.h"

#include "Brindlewick/store/BWKeychain.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "Brindlewick/store/BWMirroredSessionStore.h"
#include "platform/InfoDictionary.h"

std::optional<QString> keychainAccessGroup()
{
    return platform::InfoDictionary::string(platform::InfoKey::keychainAccessGroup);
}

std::shared_ptr<BWSessionStore> makeSessionStore(const std::optional<QString>& accessGroup,
                                                 std::shared_ptr<BWSessionStore> keychain)
{
    auto memory = std::make_shared<BWMemorySessionStore>();
    // An empty group counts as none, and the keychain store passed in is then left unused.
    if (accessGroup && !accessGroup->isEmpty())
        return std::make_shared<BWMirroredSessionStore>(memory, std::move(keychain));
    return memory;
}

std::shared_ptr<BWSessionStore> sharedSessionStore()
{
    // BWKeychain::shared() gives a reference that this pointer does not own, so the deleter does
    // nothing.
    static const std::shared_ptr<BWSessionStore> store = makeSessionStore(
        keychainAccessGroup(), std::shared_ptr<BWSessionStore>(&BWKeychain::shared(), [](BWSessionStore*) {}));
    return store;
}
