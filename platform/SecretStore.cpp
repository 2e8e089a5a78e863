/*
 * Binds the process-wide store to one LibsecretStore, built on first use.
 */
#include "platform/SecretStore.h"

#include "platform/LibsecretStore.h"

namespace platform {

SecretStore& SecretStore::system()
{
    static LibsecretStore store;
    return store;
}

} // namespace platform
