#pragma once

#include "platform/Instant.h"

// The instant the shipped workday fixture is meant to be read at:
// Wednesday 2026-12-16, 10:00 in Berlin (09:00Z).
inline constexpr double workdayMorningSeconds = 1797411600;
inline constexpr platform::Instant workdayMorning = platform::Instant::fromSecondsSince1970(workdayMorningSeconds);
