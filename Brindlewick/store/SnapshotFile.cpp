#include "Brindlewick/store/SnapshotFile.h"

#include "Brindlewick/store/ISO8601.h"
#include "platform/AppPaths.h"
#include "platform/InfoDictionary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

using platform::Instant;

std::optional<QString> appGroupID()
{
    return platform::InfoDictionary::string(platform::InfoKey::appGroupID);
}

QString snapshotFileURL()
{
    const QString fileName = QStringLiteral("snapshot.json");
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

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}
void insertOptional(QJsonObject& object, const QString& key, const std::optional<qint64>& value)
{
    if (value)
        object.insert(key, *value);
}
void insertOptional(QJsonObject& object, const QString& key, const std::optional<Instant>& value)
{
    if (value)
        object.insert(key, ISO8601::formatUTC(*value));
}

QJsonObject encodeTask(const BWTask& task)
{
    QJsonObject object{{QStringLiteral("id"), task.id},
                       {QStringLiteral("title"), task.title},
                       {QStringLiteral("isCompleted"), task.isCompleted}};
    insertOptional(object, QStringLiteral("projectName"), task.projectName);
    insertOptional(object, QStringLiteral("dueAt"), task.dueAt);
    insertOptional(object, QStringLiteral("dueLabel"), task.dueLabel);
    insertOptional(object, QStringLiteral("estimateMinutes"), task.estimateMinutes);
    insertOptional(object, QStringLiteral("sourceLabel"), task.sourceLabel);
    return object;
}

QJsonObject encodeMeeting(const BWMeeting& meeting)
{
    QJsonObject object{{QStringLiteral("id"), meeting.id},
                       {QStringLiteral("title"), meeting.title},
                       {QStringLiteral("startAt"), ISO8601::formatUTC(meeting.startAt)}};
    insertOptional(object, QStringLiteral("endAt"), meeting.endAt);
    insertOptional(object, QStringLiteral("provider"), meeting.provider);
    if (meeting.joinURL)
        object.insert(QStringLiteral("joinURL"), meeting.joinURL->toString(QUrl::FullyEncoded));
    insertOptional(object, QStringLiteral("sayFirst"), meeting.sayFirst);
    insertOptional(object, QStringLiteral("sourceCount"), meeting.sourceCount);
    return object;
}

QJsonObject encodeApproval(const BWApproval& approval)
{
    QJsonObject object{{QStringLiteral("id"), approval.id},
                       {QStringLiteral("title"), approval.title},
                       {QStringLiteral("kind"), approval.kind}};
    insertOptional(object, QStringLiteral("detail"), approval.detail);
    insertOptional(object, QStringLiteral("actionLabel"), approval.actionLabel);
    return object;
}

template <typename T, typename Encode>
QJsonArray encodeList(const QList<T>& list, Encode encode)
{
    QJsonArray array;
    for (const T& element : list)
        array.append(encode(element));
    return array;
}

} // namespace

QByteArray encodeSnapshot(const BWSnapshot& snapshot)
{
    QJsonObject object{
        {QStringLiteral("fetchedAt"), ISO8601::formatUTC(snapshot.fetchedAt)},
        {QStringLiteral("tasksToday"), encodeList(snapshot.tasksToday, encodeTask)},
        {QStringLiteral("overdueCount"), snapshot.overdueCount},
        {QStringLiteral("upcomingMeetings"), encodeList(snapshot.upcomingMeetings, encodeMeeting)},
        {QStringLiteral("approvals"), encodeList(snapshot.approvals, encodeApproval)},
        {QStringLiteral("approvalsCount"), snapshot.approvalsCount},
    };
    insertOptional(object, QStringLiteral("userFirstName"), snapshot.userFirstName);
    if (snapshot.nextMeeting)
        object.insert(QStringLiteral("nextMeeting"), encodeMeeting(*snapshot.nextMeeting));
    if (snapshot.inbox) {
        object.insert(QStringLiteral("inbox"),
                      QJsonObject{{QStringLiteral("newCount"), snapshot.inbox->newCount},
                                  {QStringLiteral("needsYouCount"), snapshot.inbox->needsYouCount},
                                  {QStringLiteral("since"), ISO8601::formatUTC(snapshot.inbox->since)}});
    }
    insertOptional(object, QStringLiteral("capturedOvernightCount"), snapshot.capturedOvernightCount);
    insertOptional(object, QStringLiteral("capturedOvernightSource"), snapshot.capturedOvernightSource);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void saveSnapshot(const BWSnapshot& snapshot)
{
    const QByteArray bytes = encodeSnapshot(snapshot);
    QSaveFile file(snapshotFileURL());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// ---- reading ----

namespace {

// Reads one object's fields by the file's rule: a missing or null optional is
// absent; a missing or null required key, or any wrong type, spoils the whole.
class Reader {
public:
    explicit Reader(const QJsonObject& object) : m_object(object) {}
    bool ok() const { return m_ok; }

    QString string(const char* key) { return required(key, &Reader::asString, QString()); }
    qint64 integer(const char* key) { return required(key, &Reader::asInteger, qint64(0)); }
    bool boolean(const char* key) { return required(key, &Reader::asBoolean, false); }
    Instant instant(const char* key) { return required(key, &Reader::asInstant, Instant()); }

    std::optional<QString> optionalString(const char* key) { return optional(key, &Reader::asString); }
    std::optional<qint64> optionalInteger(const char* key) { return optional(key, &Reader::asInteger); }
    std::optional<Instant> optionalInstant(const char* key) { return optional(key, &Reader::asInstant); }
    std::optional<QUrl> optionalURL(const char* key) { return optional(key, &Reader::asURL); }

    template <typename T, typename Decode>
    QList<T> list(const char* key, Decode decode)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isArray())
            return fail<QList<T>>();
        QList<T> result;
        for (const QJsonValue& element : value.toArray()) {
            std::optional<T> decoded = element.isObject() ? decode(element.toObject()) : std::nullopt;
            if (!decoded)
                return fail<QList<T>>();
            result.append(std::move(*decoded));
        }
        return result;
    }

    template <typename T, typename Decode>
    std::optional<T> optionalObject(const char* key, Decode decode)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        std::optional<T> decoded = value.isObject() ? decode(value.toObject()) : std::nullopt;
        if (!decoded)
            return fail<std::optional<T>>();
        return decoded;
    }

private:
    template <typename T>
    T fail()
    {
        m_ok = false;
        return T();
    }

    template <typename T>
    T required(const char* key, std::optional<T> (*read)(const QJsonValue&), T fallback)
    {
        std::optional<T> value = read(m_object.value(QLatin1String(key)));
        if (!value) {
            m_ok = false;
            return fallback;
        }
        return *value;
    }

    template <typename T>
    std::optional<T> optional(const char* key, std::optional<T> (*read)(const QJsonValue&))
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        std::optional<T> result = read(value);
        if (!result)
            m_ok = false;
        return result;
    }

    static std::optional<QString> asString(const QJsonValue& value)
    {
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    static std::optional<qint64> asInteger(const QJsonValue& value)
    {
        if (!value.isDouble())
            return std::nullopt;
        // Integers as the writer wrote them, exactly: a detour through double
        // would round the largest ones out of range.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return value.toInteger();
        const double number = value.toDouble();
        if (number != std::trunc(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            return std::nullopt;
        return value.toInteger(static_cast<qint64>(number));
    }
    static std::optional<bool> asBoolean(const QJsonValue& value)
    {
        return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
    }
    static std::optional<Instant> asInstant(const QJsonValue& value)
    {
        return value.isString() ? ISO8601::parseDateTime(value.toString()) : std::nullopt;
    }
    static std::optional<QUrl> asURL(const QJsonValue& value)
    {
        if (!value.isString())
            return std::nullopt;
        const QUrl url(value.toString(), QUrl::StrictMode);
        if (!url.isValid() || url.isRelative())
            return std::nullopt;
        return url;
    }

    const QJsonObject& m_object;
    bool m_ok = true;
};

std::optional<BWTask> decodeTask(const QJsonObject& object)
{
    Reader read(object);
    BWTask task;
    task.id = read.string("id");
    task.title = read.string("title");
    task.projectName = read.optionalString("projectName");
    task.dueAt = read.optionalInstant("dueAt");
    task.dueLabel = read.optionalString("dueLabel");
    task.estimateMinutes = read.optionalInteger("estimateMinutes");
    task.sourceLabel = read.optionalString("sourceLabel");
    task.isCompleted = read.boolean("isCompleted");
    return read.ok() ? std::optional(task) : std::nullopt;
}

std::optional<BWMeeting> decodeMeeting(const QJsonObject& object)
{
    Reader read(object);
    BWMeeting meeting;
    meeting.id = read.string("id");
    meeting.title = read.string("title");
    meeting.startAt = read.instant("startAt");
    meeting.endAt = read.optionalInstant("endAt");
    meeting.provider = read.optionalString("provider");
    meeting.joinURL = read.optionalURL("joinURL");
    meeting.sayFirst = read.optionalString("sayFirst");
    meeting.sourceCount = read.optionalInteger("sourceCount");
    return read.ok() ? std::optional(meeting) : std::nullopt;
}

std::optional<BWApproval> decodeApproval(const QJsonObject& object)
{
    Reader read(object);
    BWApproval approval;
    approval.id = read.string("id");
    approval.title = read.string("title");
    approval.detail = read.optionalString("detail");
    approval.kind = read.string("kind");
    approval.actionLabel = read.optionalString("actionLabel");
    return read.ok() ? std::optional(approval) : std::nullopt;
}

std::optional<BWInboxSummary> decodeInbox(const QJsonObject& object)
{
    Reader read(object);
    BWInboxSummary inbox;
    inbox.newCount = read.integer("newCount");
    inbox.needsYouCount = read.integer("needsYouCount");
    inbox.since = read.instant("since");
    return read.ok() ? std::optional(inbox) : std::nullopt;
}

} // namespace

std::optional<BWSnapshot> decodeSnapshot(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Reader read(object);
    BWSnapshot snapshot;
    snapshot.fetchedAt = read.instant("fetchedAt");
    snapshot.userFirstName = read.optionalString("userFirstName");
    snapshot.tasksToday = read.list<BWTask>("tasksToday", decodeTask);
    snapshot.overdueCount = read.integer("overdueCount");
    snapshot.nextMeeting = read.optionalObject<BWMeeting>("nextMeeting", decodeMeeting);
    snapshot.upcomingMeetings = read.list<BWMeeting>("upcomingMeetings", decodeMeeting);
    snapshot.approvals = read.list<BWApproval>("approvals", decodeApproval);
    snapshot.approvalsCount = read.integer("approvalsCount");
    snapshot.inbox = read.optionalObject<BWInboxSummary>("inbox", decodeInbox);
    snapshot.capturedOvernightCount = read.optionalInteger("capturedOvernightCount");
    snapshot.capturedOvernightSource = read.optionalString("capturedOvernightSource");
    return read.ok() ? std::optional(snapshot) : std::nullopt;
}

std::optional<BWSnapshot> readSnapshot(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeSnapshot(file.readAll());
}
