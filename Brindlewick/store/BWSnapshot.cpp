/*
 * Hashes the snapshot records by walking their field tables, so a field added to a table joins the
 * hash without a change here. The public qHash functions enter one overloaded helper, which
 * recurses through records, optionals and lists down to plain values and passes the running seed
 * along. Meetings are compared by hand because of their URLs, and comparison and hash must keep
 * using the same URL text.
 */
#include "Brindlewick/store/BWSnapshot.h"

#include "Brindlewick/store/BWSnapshotFields.h"

#include <QHashFunctions>

namespace {

// Feeds values in field order; an optional feeds its presence, then its value;
// a list its length, then its elements; a record its fields.
template <typename T>
size_t hashOne(size_t seed, const T& value);
// Declared ahead of the general template's body, whose calls for nested fields need to see these
// overloads.
template <typename T>
size_t hashOne(size_t seed, const std::optional<T>& value);
template <typename T>
size_t hashOne(size_t seed, const QList<T>& list);
size_t hashOne(size_t seed, const QUrl& url);

template <typename T>
size_t hashOne(size_t seed, const T& value)
{
    // A type without a field table has no definition of BWSnapshotFields, so this test is false
    // for it and the value goes to qHash.
    if constexpr (requires { BWSnapshotFields<T>::list; }) {
        forEachSnapshotField<T>([&](const auto& field) { seed = hashOne(seed, fieldOf(value, field)); });
        return seed;
    } else {
        using ::qHash;
        using platform::qHash;
        return qHashMulti(seed, qHash(value, 0));
    }
}

template <typename T>
size_t hashOne(size_t seed, const std::optional<T>& value)
{
    seed = hashOne(seed, value.has_value());
    return value ? hashOne(seed, *value) : seed;
}

template <typename T>
size_t hashOne(size_t seed, const QList<T>& list)
{
    // The length marks where a list ends: lists (a) and (b, c) feed 1, a, 2, b, c, while (a, b)
    // and (c) feed 2, a, b, 1, c.
    seed = hashOne(seed, static_cast<qint64>(list.size()));
    for (const T& element : list)
        seed = hashOne(seed, element);
    return seed;
}

size_t hashOne(size_t seed, const QUrl& url)
{
    return hashOne(seed, url.toString(QUrl::FullyEncoded));
}

} // namespace

bool BWMeeting::operator==(const BWMeeting& other) const
{
    // URLs compare by their full text.
    const auto urlText = [](const std::optional<QUrl>& url) {
        return url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt;
    };
    // A new BWMeeting field must be added here too, or meetings that differ only in it compare
    // equal.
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
    return hashOne(seed, task);
}

size_t qHash(const BWMeeting& meeting, size_t seed)
{
    return hashOne(seed, meeting);
}

size_t qHash(const BWApproval& approval, size_t seed)
{
    return hashOne(seed, approval);
}

size_t qHash(const BWInboxSummary& inbox, size_t seed)
{
    return hashOne(seed, inbox);
}

size_t qHash(const BWSnapshot& snapshot, size_t seed)
{
    return hashOne(seed, snapshot);
}
