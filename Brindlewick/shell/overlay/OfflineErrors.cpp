/*
 * Follows a load error through its underlying causes until one means offline; an HTTP status does
 * not, since a server answered, but the causes beneath it are still looked at.
 */
#include "Brindlewick/shell/overlay/OfflineErrors.h"

#include <algorithm>

namespace {

bool isOfflineItself(const WebLoadError& error)
{
    switch (error.domain) {
    case WebLoadError::Domain::LoadTimeout:
        return true;
    case WebLoadError::Domain::HttpStatus:
        return false;
    case WebLoadError::Domain::Engine:
        return std::ranges::find(offlineErrorCodes, error.code) != offlineErrorCodes.end();
    }
    return false;
}

} // namespace

bool isOfflineError(const WebLoadError& error)
{
    const WebLoadError* current = &error;
    // Depth 4 covers positions 0 to 3.
    for (int looked = 0; current && looked < offlineErrorDepth; ++looked) {
        if (isOfflineItself(*current))
            return true;
        current = current->underlying.get();
    }
    return false;
}
