#pragma once

#include "Brindlewick/service/api/BWAPICalendar.h"
#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Instant.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// How long a meeting without an end is taken to last, in seconds, when
// deciding whether it is over.
constexpr double defaultMeetingLength = 1800;

// The meeting the user is in or will be in next, and the further meetings
// before the end of today.
struct BWMeetingPlan {
    std::optional<BWMeeting> next;
    QList<BWMeeting> upcoming;

    bool operator==(const BWMeetingPlan&) const = default;
};

// The link that joins the event: its meeting link when that is an absolute
// http or https URL, else the first video-meeting link found in its location
// and then its description. Only http and https links are ever offered, as
// invitations can come from anyone.
std::optional<QUrl> meetingJoinURL(const BWAPI::CalendarEvent& event);

// The video-meeting service of a join link, by its host: "Zoom",
// "Google Meet", "Teams" or "Webex". A host counts when it is the service's
// domain or a subdomain of it, never when it merely ends with the same
// letters.
std::optional<QString> meetingProvider(const std::optional<QUrl>& url);

// The meetings of the events: all-day, cancelled and declined events and
// events without a readable start are left out, and so are meetings that are
// over; the rest ordered by start.
BWMeetingPlan mapMeetings(const QList<BWAPI::CalendarEvent>& events, platform::Instant now, const BWCalendar& calendar);
