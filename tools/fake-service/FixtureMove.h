#pragma once

#include "tools/fake-service/Fixture.h"

#include <QDateTime>

namespace bwfake {

// The fixture's day moved to the client's today, at the times written: every
// day ("YYYY-MM-DD") and every date-time (any string
// "YYYY-MM-DDTHH:MM:SS[.fff](Z|±HH:MM)", written back with its own offset)
// moves by the whole days from the fixture's day (readAt's date in its own
// offset) to now's date, the day the client counts as today. Times of day
// stay as written, so the day reads as a real one: before the written
// reading moment its meetings and timed tasks are still ahead, later some
// are past. `now` carries the client's time zone. A fixture without readAt
// is returned unchanged.
Fixture movedFixture(const Fixture& fixture, const QDateTime& now);

} // namespace bwfake
