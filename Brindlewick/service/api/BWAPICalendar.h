#pragma once

#include "Brindlewick/service/api/BWDecodeReply.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "Brindlewick/service/api/BWLossyInt.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace BWAPI {

// An event of a calendar range.
struct CalendarEvent {
    // Also the id in the path of the meeting-prep request.
    QString id;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> location;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> isAllDay;
    std::optional<QString> status;
    std::optional<QString> meetingLink;
    // The user's response to the invitation.
    std::optional<QString> responseStatus;
    std::optional<BWLossyInt> attendeeCount;
    // The event in its calendar.
    std::optional<QString> htmlLink;
    // The calendar source of the event.
    std::optional<QString> source;
};

// Reply of GET "calendar/events/range".
struct CalendarEvents {
    std::optional<BWLossyArray<CalendarEvent>> events;
    // Calendar sources that could not be read.
    std::optional<QStringList> unavailableSources;
};

// Reply of GET "calendar/events/<id>/prep".
struct MeetingPrepResponse {
    // A task related to the meeting.
    struct PrepTask {
        std::optional<QString> id;
        std::optional<QString> title;
        std::optional<QString> dueDate;
        std::optional<QString> status;
    };

    // A capture related to the meeting.
    struct PrepCapture {
        std::optional<QString> id;
        std::optional<QString> source;
        std::optional<QString> summary;
        std::optional<QString> createdAt;
    };

    // The preparation material of the meeting.
    struct Prep {
        std::optional<QStringList> attendees;
        std::optional<BWLossyArray<PrepTask>> relatedTasks;
        std::optional<BWLossyArray<PrepCapture>> relatedCaptures;
    };

    std::optional<Prep> prep;
};

extern template CalendarEvents decodeReply<CalendarEvents>(const QByteArray&);
extern template MeetingPrepResponse decodeReply<MeetingPrepResponse>(const QByteArray&);

} // namespace BWAPI
