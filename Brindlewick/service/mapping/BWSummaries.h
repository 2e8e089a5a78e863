#pragma once

#include "Brindlewick/service/api/BWAPICalendar.h"
#include "Brindlewick/service/api/BWAPICaptures.h"
#include "Brindlewick/service/api/BWAPIInbox.h"
#include "Brindlewick/service/api/BWLossyArray.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "platform/Instant.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// A service text made fit for one line: HTML entities replaced, web links
// removed, white space collapsed to single spaces and trimmed; longer than
// `limit` characters, it is cut (at the last space after half the limit when
// there is one) and ends with "…". Characters are what a reader sees as one:
// an emoji sequence or a letter with a combining accent is never split.
QString cleanText(const std::optional<QString>& text, int limit);

// A short day label, such as "Mar 4", of the year, month and day that start
// a text; "no date" when they cannot be read or form no date. In the given
// locale, or the application's.
QString shortDayLabel(const std::optional<QString>& text, const QLocale& locale);
QString shortDayLabel(const std::optional<QString>& text);

// The line to say first in a meeting, from its preparation, and how many
// sources the preparation drew on.
struct BWPrepLine {
    std::optional<QString> line;
    qint64 sourceCount = 0;

    bool operator==(const BWPrepLine&) const = default;
};
BWPrepLine prepSayFirst(const std::optional<BWAPI::MeetingPrepResponse::Prep>& prep);

// Counts of the inbox items received since `since`.
BWInboxSummary summarizeInbox(const QList<BWAPI::InboxItem>& items, platform::Instant since);

// Whether the walk through the inbox pages stops after this page: it goes
// on only when the page announces more, gives a cursor, and its last item is
// still inside the window.
bool inboxPagesDone(const std::optional<BWLossyArray<BWAPI::InboxItem>>& items, const std::optional<bool>& hasMore,
                    const std::optional<QString>& nextCursor, platform::Instant since);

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

// The first word of the profile's full name, else of its display name;
// names that look like e-mail addresses are passed over.
std::optional<QString> profileFirstName(const std::optional<QString>& fullName,
                                        const std::optional<QString>& displayName);
