#pragma once

#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/service/mapping/BWCaptureMapping.h"
#include "Brindlewick/service/mapping/BWInboxMapping.h"
#include "Brindlewick/service/mapping/BWMeetingMapping.h"
#include "Brindlewick/service/mapping/BWPrepMapping.h"
#include "Brindlewick/service/mapping/BWProfileMapping.h"
#include "Brindlewick/store/BWSnapshot.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

// What each of the six parts of a snapshot yields.
struct BWTasksPart {
    QList<BWTask> tasks;
    qint64 overdueCount = 0;
};

struct BWApprovalsPart {
    QList<BWApproval> approvals;
    qint64 pendingCount = 0;
};

// The outcome of one part: its value, or the error it failed with.
template <typename T>
struct BWAttempt {
    std::optional<T> value;
    std::exception_ptr error;
};

// Whether quick capture opens in voice mode and starts recording by itself.
struct BWCapturePreference {
    bool startsWithVoice = false;
    bool autoStartRecording = false;
    bool operator==(const BWCapturePreference&) const = default;
};
