#pragma once

#include "Brindlewick/shell/web/WebLoadError.h"

#include <array>

// Whether a failed load means the service could not be reached: the engine's
// network errors of a machine without a usable connection, and our own load
// time-out. The error and up to three errors beneath it count; a cause any
// deeper does not. A cancellation is never offline.
bool isOfflineError(const WebLoadError& error);

// Chromium's network error codes that read as "offline".
inline constexpr std::array<int, 13> offlineErrorCodes{
    -106, // internet disconnected
    -105, // name not resolved
    -137, // name resolution failed
    -102, // connection refused
    -104, // connection failed
    -109, // address unreachable
    -101, // connection reset
    -100, // connection closed
    -118, // connection timed out
    -7, // timed out
    -21, // network changed
    -107, // SSL protocol error: the secure connection failed
    -113, // SSL version or cipher mismatch: no secure connection could be agreed
};

// How many errors of a chain the classifier looks at: the error itself and
// three beneath it.
inline constexpr int offlineErrorDepth = 4;
