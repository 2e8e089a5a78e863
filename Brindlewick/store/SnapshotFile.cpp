/*
 * Turns a snapshot into compact JSON and back, and moves it to and from disk. Both directions walk
 * the fields listed by BWSnapshotFields, pick the encodeValue or decodeValue overload for a
 * field's type and recurse through records and lists, so a new field type needs an overload on
 * each side. Saving encodes and replaces the file while a SnapshotFileLock is held. Reading takes
 * no lock, because a save swaps in a finished file and a reader sees either the old one or the new
 * one whole.
 */
#include "Brindlewick/store/SnapshotFile.h"

#include "Brindlewick/store/BWJsonValue.h"
#include "Brindlewick/store/BWSnapshotFields.h"
#include "Brindlewick/store/ISO8601.h"
#include "platform/AppPaths.h"
#include "platform/InfoDictionary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Instant;

std::optional<QString> appGroupID()
{
    return platform::InfoDictionary::string(platform::InfoKey::appGroupID);
}

QString snapshotFileURL()
{
    const QString fileName = QStringLiteral("snapshot.json");
    // An absent or empty group, or a group without a container, falls through to the Application
    // Support folder.
    if (const std::optional<QString> group = appGroupID(); group && !group->isEmpty()) {
        if (const std::optional<QString> container = platform::AppPaths::appGroupContainer(*group))
            return *container + QLatin1Char('/') + fileName;
    }
    const QString folder = platform::AppPaths::applicationSupport() + QStringLiteral("/Brindlewick");
    platform::AppPaths::makePrivateFolder(folder);
    return folder + QLatin1Char('/') + fileName;
}

// ---- writing ----

namespace {

// The file's form of a value: texts and booleans as they are, integers as
// JSON integers, instants as ISO-8601 UTC texts, URLs as their full text, lists
// as arrays and records as objects of their fields (empty optionals left out).
QJsonValue encodeValue(const QString& text)
{
    return text;
}
QJsonValue encodeValue(bool flag)
{
    return flag;
}
QJsonValue encodeValue(qint64 number)
{
    return number;
}
QJsonValue encodeValue(Instant instant)
{
    return ISO8601::formatUTC(instant);
}
QJsonValue encodeValue(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}
// Declared ahead because records and lists call each other: a record may have a list field, and a
// list may hold records.
template <typename T>
QJsonValue encodeValue(const QList<T>& list);

// Only types with a field list match, so a type that has neither a list nor its own overload fails
// to compile.
template <typename Record>
requires requires
{
    BWSnapshotFields<Record>::list;
}
QJsonValue encodeValue(const Record& record)
{
    QJsonObject object;
    forEachSnapshotField<Record>([&](const auto& field) {
        const auto& value = fieldOf(record, field);
        if constexpr (requires { value.has_value(); }) {
            // Leaving the key out keeps the round trip intact: the reader turns a missing key back
            // into an empty optional.
            if (value)
                object.insert(QLatin1String(field.key), encodeValue(*value));
        } else {
            object.insert(QLatin1String(field.key), encodeValue(value));
        }
    });
    return object;
}

template <typename T>
QJsonValue encodeValue(const QList<T>& list)
{
    QJsonArray array;
    for (const T& element : list)
        array.append(encodeValue(element));
    return array;
}

} // namespace

QByteArray encodeSnapshot(const BWSnapshot& snapshot)
{
    return QJsonDocument(encodeValue(snapshot).toObject()).toJson(QJsonDocument::Compact);
}

SnapshotFileLock::SnapshotFileLock(const QString& snapshotPath)
    : m_snapshotPath(snapshotPath)
{
    // The lock sits on a separate file because a save replaces the snapshot. A lock on the
    // snapshot itself would stay with the replaced file, and a second writer could lock the new
    // one at the same time.
    const QByteArray lockPath = QFile::encodeName(snapshotPath + QStringLiteral(".lock"));
    // Close-on-exec keeps a program started from this process from inheriting the descriptor,
    // which would hold the lock after this object is gone.
    m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    int result;
    do {
        // A signal can interrupt the wait, which is then simply resumed.
        result = ::flock(m_fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(m_fd);
        // Marks the object as unlocked and keeps the destructor from closing the descriptor a
        // second time.
        m_fd = -1;
    }
}

SnapshotFileLock::~SnapshotFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the only descriptor releases the lock
}

void saveSnapshot(const BWSnapshot& snapshot)
{
    // A named object, so that the lock lasts until the write below has returned.
    const SnapshotFileLock lock;
    saveSnapshot(snapshot, lock);
}

void saveSnapshot(const BWSnapshot& snapshot, const SnapshotFileLock& heldLock)
{
    const QByteArray bytes = encodeSnapshot(snapshot);
    if (bytes.size() > MaximumSnapshotFileSize)
        return;
    // The path comes from the lock, not from a new snapshotFileURL() call, so the file written is
    // the one the lock stands beside. The bytes go to a temporary file until commit() renames it
    // into place.
    QSaveFile file(heldLock.snapshotPath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Set before the first byte is written, so the contents are at no time readable by other
    // users.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// ---- reading ----

namespace {

// Reads one value by the file's rule: a wrong type spoils the whole.
bool decodeValue(const QJsonValue& value, QString& out)
{
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}
bool decodeValue(const QJsonValue& value, bool& out)
{
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}
bool decodeValue(const QJsonValue& value, qint64& out)
{
    if (!value.isDouble())
        return false;
    // Integers as the writer wrote them, exactly: a detour through double
    // would round the largest ones out of range.
    if (value.toVariant().typeId() == QMetaType::LongLong) {
        out = value.toInteger();
        return true;
    }
    const double number = value.toDouble();
    // Whole numbers written like 3.0 pass, 3.5 does not. The lower bound, -2^63, is itself a valid
    // qint64. The upper bound, 2^63, is excluded because it is one past the largest qint64, and
    // the cast below would be undefined for it.
    if (number != std::trunc(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return false;
    out = value.toInteger(static_cast<qint64>(number));
    return true;
}
bool decodeValue(const QJsonValue& value, Instant& out)
{
    const std::optional<Instant> instant = value.isString() ? ISO8601::parseDateTime(value.toString()) : std::nullopt;
    if (!instant)
        return false;
    out = *instant;
    return true;
}
bool decodeValue(const QJsonValue& value, QUrl& out)
{
    if (!value.isString())
        return false;
    const QUrl url(value.toString(), QUrl::StrictMode);
    // Strict mode rejects malformed text instead of repairing it. A text without a scheme, such as
    // "notes/today", is relative and refused too.
    if (!url.isValid() || url.isRelative())
        return false;
    out = url;
    return true;
}
template <typename T>
bool decodeValue(const QJsonValue& value, QList<T>& out);

// A record's fields: a missing or null optional is absent; a missing or null
// required key spoils the whole.
template <typename Record>
requires requires
{
    BWSnapshotFields<Record>::list;
}
// On failure `out` may already hold some of the fields, so a caller must discard it.
bool decodeValue(const QJsonValue& value, Record& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return allSnapshotFields<Record>([&](const auto& field) {
        auto& target = fieldOf(out, field);
        const QJsonValue slot = object.value(QLatin1String(field.key));
        const bool absent = slot.isUndefined() || slot.isNull();
        if constexpr (requires { target.has_value(); }) {
            if (absent)
                return true;
            // A present optional still has to decode: a number under a text key fails the record
            // and does not count as absent.
            target.emplace();
            return decodeValue(slot, *target);
        } else {
            return !absent && decodeValue(slot, target);
        }
    });
}

// Appends without clearing, so `out` has to come in empty. On failure it keeps the elements
// decoded so far.
template <typename T>
bool decodeValue(const QJsonValue& value, QList<T>& out)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        // A fresh value for each element, since an absent optional leaves its target untouched and
        // would otherwise keep the previous element's value.
        T decoded{};
        if (!decodeValue(element, decoded))
            return false;
        out.append(std::move(decoded));
    }
    return true;
}

} // namespace

std::optional<BWSnapshot> decodeSnapshot(const QByteArray& json)
{
    const std::optional<QJsonValue> document = BWJson::parseValue(json);
    if (!document || !document->isObject())
        return std::nullopt;
    BWSnapshot snapshot;
    if (!decodeValue(*document, snapshot))
        return std::nullopt;
    return snapshot;
}

std::optional<BWSnapshot> readSnapshot(const QString& path)
{
    // Opening a FIFO without a writer would wait for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Covers the early returns below as well as the last one.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status { };
    // Asks the open descriptor, not the path, so the checks hold for the very file that is read
    // even if a save replaces the path meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaximumSnapshotFileSize)
        return std::nullopt;
    // Room for one byte more than the file had: a file that grew meanwhile
    // is not the one that was checked.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        // A read may deliver fewer bytes than asked for, hence the loop until the end of the file
        // or a full buffer.
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += count;
    }
    // With a checked size of 100 the buffer holds 101 bytes. An unchanged file stops at 100, while
    // a full buffer means that it grew. A file that shrank passes here and is cut to what was
    // read.
    if (filled == bytes.size())
        return std::nullopt;
    bytes.truncate(filled);
    return decodeSnapshot(bytes);
}
