/*
 * Turns calendar events into the current or next meeting and the later ones of today. mapMeetings
 * filters the events, fills in a meeting for each one left, drops those that are over, sorts by
 * start and splits off the first. meetingJoinURL picks the link and meetingProvider names the
 * service from that same link, so the two agree. Event times and the end of today use the one
 * calendar passed in.
 */
#include "Brindlewick/service/mapping/BWMeetingMapping.h"

#include "Brindlewick/service/mapping/BWDates.h"
#include "Brindlewick/service/mapping/BWMappingText.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// A video-meeting link anywhere in a text: from "https://" to the first
// white space, angle bracket, quote or closing parenthesis, with one of the
// services' join paths somewhere inside.
const QRegularExpression& meetingLinkPattern()
{
    // Both halves stop at the same delimiters, so a link inside a quoted attribute or parentheses
    // ends before the closing mark.
    static const QRegularExpression pattern(
        QStringLiteral("https://[^\\s<>\"')]*"
                       "(?:zoom\\.us/(?:j|my|w)/|meet\\.google\\.com/|teams\\.microsoft\\.com/l/meetup-join/"
                       "|teams\\.live\\.com/meet/|webex\\.com/)"
                       "[^\\s<>\"')]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool isWebLink(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// The host is the domain itself or one of its subdomains.
bool isWithinDomain(const QString& host, QLatin1String domain)
{
    // The character before the suffix must be a dot: for "zoom.us", a host ending in ".zoom.us"
    // passes, but "myzoom.us" does not. The size test keeps that index from going negative.
    return host == domain
        || (host.size() > domain.size() && host.endsWith(domain)
            && host[host.size() - domain.size() - 1] == QLatin1Char('.'));
}

std::optional<QUrl> linkFromMeetingLink(const QString& meetingLink)
{
    const QString trimmed = BWMappingText::trimSpacesAndTabs(meetingLink);
    // The scheme as written: QUrl would lower-case it.
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    // Without a colon the scheme is empty and the text gives no link. The comparison is
    // case-sensitive, so a scheme in capitals is refused too.
    const QStringView scheme = QStringView(trimmed).left(colon < 0 ? 0 : colon);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // Strict mode rejects malformed text, such as a stray space, where the default mode would try
    // to repair it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!isWebLink(url))
        return std::nullopt;
    return url;
}

std::optional<QUrl> linkInText(const QString& text)
{
    // Only the first match in a text is tried; if it is no usable URL, meetingJoinURL moves on to
    // the next text.
    const QRegularExpressionMatch match = meetingLinkPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QUrl url(match.captured(0), QUrl::StrictMode);
    if (!isWebLink(url))
        return std::nullopt;
    return url;
}

QString meetingTitle(const std::optional<QString>& title)
{
    const QString trimmed = title ? BWMappingText::trimWhitespace(*title) : QString();
    return trimmed.isEmpty() ? QStringLiteral("Untitled event") : trimmed;
}

} // namespace

std::optional<QUrl> meetingJoinURL(const BWAPI::CalendarEvent& event)
{
    // An unusable meeting link does not end the search; the location and description still get
    // their turn.
    if (event.meetingLink) {
        if (std::optional<QUrl> url = linkFromMeetingLink(*event.meetingLink))
            return url;
    }
    for (const std::optional<QString>* text : {&event.location, &event.description}) {
        if (!*text)
            continue;
        if (std::optional<QUrl> url = linkInText(**text))
            return url;
    }
    return std::nullopt;
}

std::optional<QString> meetingProvider(const std::optional<QUrl>& url)
{
    if (!url)
        return std::nullopt;
    const QString host = url->host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    if (isWithinDomain(host, QLatin1String("zoom.us")))
        return QStringLiteral("Zoom");
    if (host == QLatin1String("meet.google.com"))
        return QStringLiteral("Google Meet");
    if (isWithinDomain(host, QLatin1String("teams.microsoft.com"))
        || isWithinDomain(host, QLatin1String("teams.live.com")))
        return QStringLiteral("Teams");
    if (isWithinDomain(host, QLatin1String("webex.com")))
        return QStringLiteral("Webex");
    return std::nullopt;
}

BWMeetingPlan mapMeetings(const QList<BWAPI::CalendarEvent>& events, platform::Instant now, const BWCalendar& calendar)
{
    // The first instant of tomorrow, reached by a calendar day rather than 24 hours, so it stays
    // at midnight when the clocks change.
    const platform::Instant cutoff = calendar.addingDays(calendar.startOfDay(now), 1).value_or(now);

    QList<BWMeeting> meetings;
    for (const BWAPI::CalendarEvent& event : events) {
        // An absent field matches none of these tests, so an event that lacks them stays in.
        if (event.isAllDay == true || event.status == QStringLiteral("cancelled")
            || event.responseStatus == QStringLiteral("declined"))
            continue;
        const std::optional<platform::Instant> start = parseDate(event.startTime, calendar);
        if (!start)
            continue;

        BWMeeting meeting;
        meeting.id = event.id;
        meeting.title = meetingTitle(event.title);
        meeting.startAt = *start;
        // Stays empty when the end is absent or unreadable. The default length below serves only
        // the test for being over and is not stored in the meeting.
        meeting.endAt = parseDate(event.endTime, calendar);
        meeting.joinURL = meetingJoinURL(event);
        meeting.provider = meetingProvider(meeting.joinURL);

        // An end before the start is taken as it comes: such a meeting is over.
        const platform::Instant end = meeting.endAt.value_or(meeting.startAt.addingSeconds(defaultMeetingLength));
        // A meeting from 10:00 without an end counts as ending at 10:30: it is kept at 10:29 and
        // dropped at 10:30 exactly.
        if (end > now)
            meetings.append(std::move(meeting));
    }
    // A stable sort leaves meetings with the same start in the order of the events, which also
    // decides which of them becomes `next`.
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const BWMeeting& a, const BWMeeting& b) { return a.startAt < b.startAt; });

    BWMeetingPlan plan;
    if (meetings.isEmpty())
        return plan;
    // Taken out of the list so that it does not appear again under `upcoming`. It is not held to
    // the cutoff: if today has no more meetings, it may be one of a later day, and `upcoming` is
    // then empty.
    plan.next = meetings.takeFirst();
    for (const BWMeeting& meeting : std::as_const(meetings)) {
        if (meeting.startAt < cutoff)
            plan.upcoming.append(meeting);
    }
    return plan;
}
