#pragma once

#include "Brindlewick/service/api/BWAPICaptures.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "platform/Instant.h"

#include <QList>
#include <QString>
#include <optional>

// The label of the platform a capture was made on; "Brindlewick" for the
// product's own platforms.
QString overnightSourceLabel(const std::optional<QString>& platform);

// The leading source of the captures made since the window start, with the
// number of captures from that source alone. Any other source leads before
// the product itself. Nothing when no capture falls into the window.
struct BWOvernight {
    qint64 count = 0;
    QString source;

    bool operator==(const BWOvernight&) const = default;
};
std::optional<BWOvernight> summarizeOvernight(const QList<BWAPI::Capture>& captures, platform::Instant windowStart);

// Whether the walk through the capture pages (newest first) stops after this
// page: it goes on only when the page announces more and its last capture is
// still inside the window.
bool capturePagesDone(const std::optional<BWLossyArray<BWAPI::Capture>>& data,
                      const std::optional<BWAPI::CaptureList::Pagination>& pagination, platform::Instant windowStart);
