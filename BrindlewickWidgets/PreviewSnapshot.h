#pragma once

#include "Brindlewick/store/BWSnapshot.h"

#include <QTimeZone>

namespace widgets {

// A fictitious but plausible day for placeholders and the widget gallery,
// with every time an offset from `t0`. Built per request: the host lives for
// days, and a sample made once would slide into the past.
BWSnapshot previewSnapshot(platform::Instant t0, const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace widgets
