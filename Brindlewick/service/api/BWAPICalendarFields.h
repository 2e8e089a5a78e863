/*
 * Lists, for each calendar record, the members that decoding works from, as constexpr tuples in
 * specializations of Fields. The two reply records lead to the records nested in them, so those
 * have tables here as well. A member added to a record needs an entry in its table too.
 */
#pragma once

// The field tables of the calendar events and meeting preparations replies: the decoder and the tests'
// digests are driven from them.

#include "Brindlewick/service/api/BWAPICalendar.h"
#include "Brindlewick/service/api/BWRecordDecoding.h"

namespace BWAPI::Decoding {

// The id is the one member that is not optional: an event without it fails to decode and is
// dropped from the events list, while the others stay.
template <>
struct Fields<CalendarEvent> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(CalendarEvent, id),
        BWAPI_FIELD(CalendarEvent, title),
        BWAPI_FIELD(CalendarEvent, description),
        BWAPI_FIELD(CalendarEvent, location),
        BWAPI_FIELD(CalendarEvent, startTime),
        BWAPI_FIELD(CalendarEvent, endTime),
        BWAPI_FIELD(CalendarEvent, isAllDay),
        BWAPI_FIELD(CalendarEvent, status),
        BWAPI_FIELD(CalendarEvent, meetingLink),
        BWAPI_FIELD(CalendarEvent, responseStatus),
        BWAPI_FIELD(CalendarEvent, attendeeCount),
        BWAPI_FIELD(CalendarEvent, htmlLink),
        BWAPI_FIELD(CalendarEvent, source),
    };
};

// A bad event costs only itself, but unavailableSources is a plain QStringList, so an element of
// the wrong kind fails the whole reply.
template <>
struct Fields<CalendarEvents> {
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(CalendarEvents, events),
        BWAPI_FIELD(CalendarEvents, unavailableSources),
    };
};

template <>
struct Fields<MeetingPrepResponse::PrepTask> {
    using R = MeetingPrepResponse::PrepTask;
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(R, id),
        BWAPI_FIELD(R, title),
        BWAPI_FIELD(R, dueDate),
        BWAPI_FIELD(R, status),
    };
};

template <>
struct Fields<MeetingPrepResponse::PrepCapture> {
    using R = MeetingPrepResponse::PrepCapture;
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(R, id),
        BWAPI_FIELD(R, source),
        BWAPI_FIELD(R, summary),
        BWAPI_FIELD(R, createdAt),
    };
};

// The two related lists drop bad elements; attendees is strict, and a failure there fails the
// reply.
template <>
struct Fields<MeetingPrepResponse::Prep> {
    using R = MeetingPrepResponse::Prep;
    static constexpr auto list = std::tuple{
        BWAPI_FIELD(R, attendees),
        BWAPI_FIELD(R, relatedTasks),
        BWAPI_FIELD(R, relatedCaptures),
    };
};

template <>
struct Fields<MeetingPrepResponse> {
    static constexpr auto list = std::tuple{BWAPI_FIELD(MeetingPrepResponse, prep)};
};

} // namespace BWAPI::Decoding
