#include "Brindlewick/store/BWSnapshot.h"

#include <QHashFunctions>

namespace {

// Feeds values in field order; an optional feeds its presence, then its value;
// a list its length, then its elements.
class Hasher {
public:
    explicit Hasher(size_t seed) : m_hash(seed) {}

    template <typename T>
    Hasher& feed(const T& value)
    {
        using platform::qHash;
        using ::qHash;
        m_hash = QtPrivate::QHashCombine()(m_hash, qHash(value, 0));
        return *this;
    }
    template <typename T>
    Hasher& feed(const std::optional<T>& value)
    {
        feed(value.has_value());
        if (value)
            feed(*value);
        return *this;
    }
    template <typename T>
    Hasher& feed(const QList<T>& list)
    {
        feed(static_cast<qint64>(list.size()));
        for (const T& element : list)
            feed(element);
        return *this;
    }
    Hasher& feed(const QUrl& url) { return feed(url.toString(QUrl::FullyEncoded)); }

    size_t result() const { return m_hash; }

private:
    size_t m_hash;
};

} // namespace

bool BWMeeting::operator==(const BWMeeting& other) const
{
    // URLs compare by their full text.
    const auto urlText = [](const std::optional<QUrl>& url) {
        return url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt;
    };
    return id == other.id && title == other.title && startAt == other.startAt && endAt == other.endAt
        && provider == other.provider && urlText(joinURL) == urlText(other.joinURL) && sayFirst == other.sayFirst
        && sourceCount == other.sourceCount;
}

qint64 BWSnapshot::completedTaskCount() const
{
    return std::count_if(tasksToday.begin(), tasksToday.end(), [](const BWTask& task) { return task.isCompleted; });
}

bool BWSnapshot::isNeverSynced() const
{
    return fetchedAt == BWDistantPast;
}

const BWSnapshot& placeholderSnapshot()
{
    static const BWSnapshot snapshot = [] {
        BWSnapshot empty;
        empty.fetchedAt = BWDistantPast;
        return empty;
    }();
    return snapshot;
}

size_t qHash(const BWTask& task, size_t seed)
{
    return Hasher(seed)
        .feed(task.id)
        .feed(task.title)
        .feed(task.projectName)
        .feed(task.dueAt)
        .feed(task.dueLabel)
        .feed(task.estimateMinutes)
        .feed(task.sourceLabel)
        .feed(task.isCompleted)
        .result();
}

size_t qHash(const BWMeeting& meeting, size_t seed)
{
    return Hasher(seed)
        .feed(meeting.id)
        .feed(meeting.title)
        .feed(meeting.startAt)
        .feed(meeting.endAt)
        .feed(meeting.provider)
        .feed(meeting.joinURL)
        .feed(meeting.sayFirst)
        .feed(meeting.sourceCount)
        .result();
}

size_t qHash(const BWApproval& approval, size_t seed)
{
    return Hasher(seed)
        .feed(approval.id)
        .feed(approval.title)
        .feed(approval.detail)
        .feed(approval.kind)
        .feed(approval.actionLabel)
        .result();
}

size_t qHash(const BWInboxSummary& inbox, size_t seed)
{
    return Hasher(seed).feed(inbox.newCount).feed(inbox.needsYouCount).feed(inbox.since).result();
}

size_t qHash(const BWSnapshot& snapshot, size_t seed)
{
    return Hasher(seed)
        .feed(snapshot.fetchedAt)
        .feed(snapshot.userFirstName)
        .feed(snapshot.tasksToday)
        .feed(snapshot.overdueCount)
        .feed(snapshot.nextMeeting)
        .feed(snapshot.upcomingMeetings)
        .feed(snapshot.approvals)
        .feed(snapshot.approvalsCount)
        .feed(snapshot.inbox)
        .feed(snapshot.capturedOvernightCount)
        .feed(snapshot.capturedOvernightSource)
        .result();
}
