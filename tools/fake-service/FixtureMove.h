#pragma once

#include "tools/fake-service/Fixture.h"

#include <QDateTime>

namespace bwfake {

// The fixture as if it were read now: every date-time in it (any string
// "YYYY-MM-DDTHH:MM:SS[.fff](Z|±HH:MM)", written back with its own offset)
// moves by now − readAt, so each stays as far from now as it was from the
// moment the fixture is meant to be read at; every day ("YYYY-MM-DD") moves
// by the days from the fixture's day (readAt's date in its own offset) to
// now's date, the day the client counts as today, and so do the date-times
// of an all-day record ("is_all_day": true). A task's due_date with a
// due_time is a wall time: it keeps its distance from now on the client's
// clock. `now` carries the client's time zone. A fixture without readAt is
// returned unchanged.
Fixture movedFixture(const Fixture& fixture, const QDateTime& now);

} // namespace bwfake
