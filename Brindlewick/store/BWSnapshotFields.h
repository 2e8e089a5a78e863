#pragma once

#include "Brindlewick/store/BWSnapshot.h"

#include <tuple>

// The field tables of the snapshot's records: each record lists its fields
// once, in declaration order, and the snapshot file's encoder and decoder and
// the records' hashes are driven from that list. A field's key in the file is
// its member's name; a member of type std::optional<X> is optional in the
// file (left out when empty), any other member is required.

template <auto Member>
struct BWSnapshotField {
    const char* key;
};

// The field of a record, keyed like its member.
#define BW_SNAPSHOT_FIELD(Record, member)                                                                              \
    BWSnapshotField<&Record::member>                                                                                   \
    {                                                                                                                  \
#member                                                                                                        \
    }

// Specialised with `static constexpr auto list = std::tuple{...};` per record.
template <class Record>
struct BWSnapshotFields;

template <>
struct BWSnapshotFields<BWTask> {
    static constexpr auto list = std::tuple{
        BW_SNAPSHOT_FIELD(BWTask, id),          BW_SNAPSHOT_FIELD(BWTask, title),
        BW_SNAPSHOT_FIELD(BWTask, projectName), BW_SNAPSHOT_FIELD(BWTask, dueAt),
        BW_SNAPSHOT_FIELD(BWTask, dueLabel),    BW_SNAPSHOT_FIELD(BWTask, estimateMinutes),
        BW_SNAPSHOT_FIELD(BWTask, sourceLabel), BW_SNAPSHOT_FIELD(BWTask, isCompleted),
    };
};

template <>
struct BWSnapshotFields<BWMeeting> {
    static constexpr auto list = std::tuple{
        BW_SNAPSHOT_FIELD(BWMeeting, id),       BW_SNAPSHOT_FIELD(BWMeeting, title),
        BW_SNAPSHOT_FIELD(BWMeeting, startAt),  BW_SNAPSHOT_FIELD(BWMeeting, endAt),
        BW_SNAPSHOT_FIELD(BWMeeting, provider), BW_SNAPSHOT_FIELD(BWMeeting, joinURL),
        BW_SNAPSHOT_FIELD(BWMeeting, sayFirst), BW_SNAPSHOT_FIELD(BWMeeting, sourceCount),
    };
};

template <>
struct BWSnapshotFields<BWApproval> {
    static constexpr auto list = std::tuple{
        BW_SNAPSHOT_FIELD(BWApproval, id),          BW_SNAPSHOT_FIELD(BWApproval, title),
        BW_SNAPSHOT_FIELD(BWApproval, detail),      BW_SNAPSHOT_FIELD(BWApproval, kind),
        BW_SNAPSHOT_FIELD(BWApproval, actionLabel),
    };
};

template <>
struct BWSnapshotFields<BWInboxSummary> {
    static constexpr auto list = std::tuple{
        BW_SNAPSHOT_FIELD(BWInboxSummary, newCount),
        BW_SNAPSHOT_FIELD(BWInboxSummary, needsYouCount),
        BW_SNAPSHOT_FIELD(BWInboxSummary, since),
    };
};

template <>
struct BWSnapshotFields<BWSnapshot> {
    static constexpr auto list = std::tuple{
        BW_SNAPSHOT_FIELD(BWSnapshot, fetchedAt),
        BW_SNAPSHOT_FIELD(BWSnapshot, userFirstName),
        BW_SNAPSHOT_FIELD(BWSnapshot, tasksToday),
        BW_SNAPSHOT_FIELD(BWSnapshot, overdueCount),
        BW_SNAPSHOT_FIELD(BWSnapshot, nextMeeting),
        BW_SNAPSHOT_FIELD(BWSnapshot, upcomingMeetings),
        BW_SNAPSHOT_FIELD(BWSnapshot, approvals),
        BW_SNAPSHOT_FIELD(BWSnapshot, approvalsCount),
        BW_SNAPSHOT_FIELD(BWSnapshot, inbox),
        BW_SNAPSHOT_FIELD(BWSnapshot, capturedOvernightCount),
        BW_SNAPSHOT_FIELD(BWSnapshot, capturedOvernightSource),
    };
};

// Calls `visit(field)` for every field of Record, in order.
template <class Record, class Visit>
void forEachSnapshotField(Visit&& visit)
{
    std::apply([&](const auto&... field) { (visit(field), ...); }, BWSnapshotFields<Record>::list);
}

// Whether `visit(field)` holds for every field of Record; stops at the first
// that does not.
template <class Record, class Visit>
bool allSnapshotFields(Visit&& visit)
{
    return std::apply([&](const auto&... field) { return (visit(field) && ...); }, BWSnapshotFields<Record>::list);
}

// The member a field stands for, on `record`.
template <auto Member, class Record>
decltype(auto) fieldOf(Record& record, const BWSnapshotField<Member>&)
{
    return (record.*Member);
}
