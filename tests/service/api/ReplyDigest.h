#pragma once

// A compact text of a decoded reply, for comparing whole records in tables:
// "{name=value ...}" listing only the fields that are present, in declaration
// order. Texts in quotes, a wrapper without a value as "?", a list of
// BWIgnored as its count.

#include "Brindlewick/service/api/BWAPI.h"

#include <QStringList>

class ReplyDigest {
public:
    void text(const char* name, const std::optional<QString>& value)
    {
        if (value)
            add(name, quoted(*value));
    }
    void text(const char* name, const QString& value) { add(name, quoted(value)); }
    void flag(const char* name, const std::optional<bool>& value)
    {
        if (value)
            add(name, *value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void lossy(const char* name, const std::optional<BWLossyInt>& value)
    {
        if (value)
            add(name, value->value ? QString::number(*value->value) : QStringLiteral("?"));
    }
    void lossy(const char* name, const std::optional<BWLossyString>& value)
    {
        if (value)
            add(name, value->value ? quoted(*value->value) : QStringLiteral("?"));
    }
    void texts(const char* name, const std::optional<QStringList>& value)
    {
        if (!value)
            return;
        QStringList items;
        for (const QString& text : *value)
            items << quoted(text);
        add(name, QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    void count(const char* name, const std::optional<BWLossyArray<BWIgnored>>& value)
    {
        if (value)
            add(name, QString::number(value->elements.size()));
    }
    template<class T>
    void list(const char* name, const std::optional<BWLossyArray<T>>& value)
    {
        if (!value)
            return;
        QStringList items;
        for (const T& element : value->elements)
            items << digest(element);
        add(name, QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    template<class T>
    void record(const char* name, const std::optional<T>& value)
    {
        if (value)
            add(name, digest(*value));
    }

    QString result() const { return QLatin1Char('{') + m_parts.join(QLatin1Char(' ')) + QLatin1Char('}'); }

private:
    static QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
    void add(const char* name, const QString& value) { m_parts << QLatin1String(name) + QLatin1Char('=') + value; }
    QStringList m_parts;
};

// In BWAPI, so that ReplyDigest::list and ::record find them for any record.
namespace BWAPI {

inline QString digest(const Task& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("title", r.title);
    d.text("dueDate", r.dueDate);
    d.text("dueTime", r.dueTime);
    d.text("priority", r.priority);
    d.text("status", r.status);
    d.text("completedAt", r.completedAt);
    d.text("projectId", r.projectId);
    d.lossy("estimatedDurationMinutes", r.estimatedDurationMinutes);
    d.text("source", r.source);
    d.text("sourceCapturePlatform", r.sourceCapturePlatform);
    d.text("timeframe", r.timeframe);
    return d.result();
}
inline QString digest(const Counts& r)
{
    ReplyDigest d;
    d.lossy("overdue", r.overdue);
    d.lossy("today", r.today);
    d.lossy("thisWeek", r.thisWeek);
    d.lossy("later", r.later);
    d.lossy("total", r.total);
    return d.result();
}
inline QString digest(const ProjectFacet& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("name", r.name);
    return d.result();
}
inline QString digest(const DashboardPage::Facets& r)
{
    ReplyDigest d;
    d.list("projects", r.projects);
    return d.result();
}
inline QString digest(const DashboardPage& r)
{
    ReplyDigest d;
    d.list("overdue", r.overdue);
    d.list("today", r.today);
    d.record("counts", r.counts);
    d.record("totals", r.totals);
    d.record("facets", r.facets);
    return d.result();
}
inline QString digest(const CompletedTasks& r)
{
    ReplyDigest d;
    d.list("tasks", r.tasks);
    d.lossy("total", r.total);
    return d.result();
}
inline QString digest(const CalendarEvent& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("title", r.title);
    d.text("description", r.description);
    d.text("location", r.location);
    d.text("startTime", r.startTime);
    d.text("endTime", r.endTime);
    d.flag("isAllDay", r.isAllDay);
    d.text("status", r.status);
    d.text("meetingLink", r.meetingLink);
    d.text("responseStatus", r.responseStatus);
    d.lossy("attendeeCount", r.attendeeCount);
    d.text("htmlLink", r.htmlLink);
    d.text("source", r.source);
    return d.result();
}
inline QString digest(const CalendarEvents& r)
{
    ReplyDigest d;
    d.list("events", r.events);
    d.texts("unavailableSources", r.unavailableSources);
    return d.result();
}
inline QString digest(const MeetingPrepResponse::PrepTask& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("title", r.title);
    d.text("dueDate", r.dueDate);
    d.text("status", r.status);
    return d.result();
}
inline QString digest(const MeetingPrepResponse::PrepCapture& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("source", r.source);
    d.text("summary", r.summary);
    d.text("createdAt", r.createdAt);
    return d.result();
}
inline QString digest(const MeetingPrepResponse::Prep& r)
{
    ReplyDigest d;
    d.texts("attendees", r.attendees);
    d.list("relatedTasks", r.relatedTasks);
    d.list("relatedCaptures", r.relatedCaptures);
    return d.result();
}
inline QString digest(const MeetingPrepResponse& r)
{
    ReplyDigest d;
    d.record("prep", r.prep);
    return d.result();
}
inline QString digest(const ReviewItem::TargetTask& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("title", r.title);
    d.text("status", r.status);
    d.text("dueDate", r.dueDate);
    return d.result();
}
inline QString digest(const ReviewItem::Evidence& r)
{
    ReplyDigest d;
    d.lossy("subject", r.subject);
    d.lossy("snippet", r.snippet);
    d.lossy("quote", r.quote);
    d.lossy("from", r.from);
    d.lossy("fromName", r.fromName);
    return d.result();
}
inline QString digest(const ReviewItem::SuggestedPayload::Patch::FollowUp& r)
{
    ReplyDigest d;
    d.lossy("title", r.title);
    return d.result();
}
inline QString digest(const ReviewItem::SuggestedPayload::Patch& r)
{
    ReplyDigest d;
    d.lossy("dueDate", r.dueDate);
    d.lossy("descriptionAppend", r.descriptionAppend);
    d.record("followUpTask", r.followUpTask);
    return d.result();
}
inline QString digest(const ReviewItem::SuggestedPayload& r)
{
    ReplyDigest d;
    d.lossy("title", r.title);
    d.lossy("content", r.content);
    d.lossy("action", r.action);
    d.count("suggestedTasks", r.suggestedTasks);
    d.record("patch", r.patch);
    return d.result();
}
inline QString digest(const ReviewItem& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("sourceIntegration", r.sourceIntegration);
    d.text("suggestionType", r.suggestionType);
    d.text("importanceReason", r.importanceReason);
    d.text("importanceCategory", r.importanceCategory);
    d.record("suggestedPayload", r.suggestedPayload);
    d.record("evidence", r.evidence);
    d.text("reviewStatus", r.reviewStatus);
    d.record("targetTask", r.targetTask);
    d.text("createdAt", r.createdAt);
    return d.result();
}
inline QString digest(const ReviewItems& r)
{
    ReplyDigest d;
    d.list("items", r.items);
    return d.result();
}
inline QString digest(const InboxItem& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("integration", r.integration);
    d.text("receivedAt", r.receivedAt);
    d.flag("isRead", r.isRead);
    d.text("placement", r.placement);
    return d.result();
}
inline QString digest(const InboxList::ViewCounts& r)
{
    ReplyDigest d;
    d.lossy("focus", r.focus);
    d.lossy("other", r.other);
    return d.result();
}
inline QString digest(const InboxList& r)
{
    ReplyDigest d;
    d.list("items", r.items);
    d.record("viewCounts", r.viewCounts);
    d.flag("hasMore", r.hasMore);
    d.text("nextCursor", r.nextCursor);
    return d.result();
}
inline QString digest(const Capture& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    d.text("type", r.type);
    d.text("createdAt", r.createdAt);
    d.text("sourcePlatform", r.sourcePlatform);
    return d.result();
}
inline QString digest(const CaptureList::Pagination& r)
{
    ReplyDigest d;
    d.lossy("total", r.total);
    d.flag("hasMore", r.hasMore);
    return d.result();
}
inline QString digest(const CaptureList& r)
{
    ReplyDigest d;
    d.list("data", r.data);
    d.record("pagination", r.pagination);
    return d.result();
}
inline QString digest(const Profile& r)
{
    ReplyDigest d;
    d.text("fullName", r.fullName);
    d.text("displayName", r.displayName);
    d.text("timezone", r.timezone);
    return d.result();
}
inline QString digest(const RefreshResponse::User& r)
{
    ReplyDigest d;
    d.text("id", r.id);
    return d.result();
}
inline QString digest(const RefreshResponse& r)
{
    ReplyDigest d;
    d.text("accessToken", r.accessToken);
    d.text("refreshToken", r.refreshToken);
    d.record("user", r.user);
    return d.result();
}

} // namespace BWAPI
