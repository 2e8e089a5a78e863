#pragma once

#include "Brindlewick/service/api/BWDecodeReply.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "Brindlewick/service/api/BWLossyInt.h"

#include <QString>
#include <optional>

namespace BWAPI {

// A capture the user made.
struct Capture {
    QString id;
    std::optional<QString> type;
    std::optional<QString> createdAt;
    // The platform that the capture was made on.
    std::optional<QString> sourcePlatform;
};

// Reply of GET "captures": one page of captures.
struct CaptureList {
    struct Pagination {
        std::optional<BWLossyInt> total;
        std::optional<bool> hasMore;
    };

    std::optional<BWLossyArray<Capture>> data;
    std::optional<Pagination> pagination;
};

extern template CaptureList decodeReply<CaptureList>(const QByteArray&);

} // namespace BWAPI
