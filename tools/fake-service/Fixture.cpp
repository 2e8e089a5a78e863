/*
 * Turns a JSON document into a Fixture and back, stopping at the first broken rule and reporting
 * it as one message through an optional out-parameter. Reading goes from the outside in: syntax,
 * the root object and its member names, then the record lists, then the optional dates inside
 * those lists, and last the members with a shape of their own. One table drives the lists in both
 * directions. The Fixture is built locally and returned only once the checks have passed, so a
 * caller gets a complete one or nothing.
 */
#include "tools/fake-service/Fixture.h"

#include "tools/fake-service/ZonedTime.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace bwfake {

namespace {

struct ListRule {
    const char* key;
    QList<QJsonObject> Fixture::*member;
    const char* requiredTime; // a member that must hold an ISO 8601 date-time, or nullptr
};

// Both readList and toJson reach the lists through this table, so a list added here is read and
// written alike. Its key must also go into the known names in fromJson, which refuses the document
// before this table is used.
const ListRule listRules[] = {
    {"users", &Fixture::users, nullptr},
    {"projects", &Fixture::projects, nullptr},
    {"tasks", &Fixture::tasks, nullptr},
    {"events", &Fixture::events, "start_time"},
    {"review_items", &Fixture::reviewItems, nullptr},
    {"inbox", &Fixture::inbox, "received_at"},
    {"captures", &Fixture::captures, "created_at"},
};

// Always returns false, so a bool check can report and leave in one statement; the functions that
// return an optional ignore the result and return nullopt themselves.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool isDateTime(const QJsonValue& value)
{
    return value.isString() && zonedMsecs(value.toString()).has_value();
}

// Looks at the first ten characters only: "2024-05-01" and "2024-05-01T09:00:00Z" both pass, while
// "2024-02-30" fails because no such day exists.
bool isDay(const QJsonValue& value)
{
    if (!value.isString())
        return false;
    return QDate::fromString(value.toString().left(10), Qt::ISODate).isValid();
}

// Appends the records of one list in document order. An absent or null member counts as an empty
// list. On failure the records already appended stay in the fixture, so the caller must drop it,
// as fromJson does.
bool readList(const QJsonObject& root, const ListRule& rule, Fixture& fixture, QString* error)
{
    const QString key = QString::fromLatin1(rule.key);
    const QJsonValue value = root.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return fail(error, QStringLiteral("\"%1\" must be an array").arg(key));

    // Starts empty for each list, so a task and an event may share an id but two tasks may not.
    QSet<QString> seen;
    QList<QJsonObject>& records = fixture.*rule.member;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString where = QStringLiteral("%1[%2]").arg(key).arg(i);
        if (!array.at(i).isObject())
            return fail(error, where + QStringLiteral(" must be an object"));
        const QJsonObject record = array.at(i).toObject();
        const QJsonValue id = record.value(QStringLiteral("id"));
        if (!id.isString() || id.toString().isEmpty())
            return fail(error, where + QStringLiteral(" needs a non-empty string \"id\""));
        if (seen.contains(id.toString()))
            return fail(error, where + QStringLiteral(" repeats the id \"%1\"").arg(id.toString()));
        seen.insert(id.toString());
        if (rule.requiredTime && !isDateTime(record.value(QLatin1String(rule.requiredTime))))
            return fail(error,
                        where
                            + QStringLiteral(" needs \"%1\" as an ISO 8601 date-time with a zone")
                                  .arg(QLatin1String(rule.requiredTime)));
        records.append(record);
    }
    return true;
}

// Covers the dates that may be left out: due_date of tasks and end_time of events, where absent
// and null both pass. The index in a message matches the document because readList keeps every
// record in order.
bool checkTasks(const Fixture& fixture, QString* error)
{
    for (qsizetype i = 0; i < fixture.tasks.size(); ++i) {
        const QJsonValue due = fixture.tasks.at(i).value(QStringLiteral("due_date"));
        if (!due.isUndefined() && !due.isNull() && !isDay(due))
            return fail(error, QStringLiteral("tasks[%1] has a due_date that is not YYYY-MM-DD").arg(i));
    }
    for (qsizetype i = 0; i < fixture.events.size(); ++i) {
        const QJsonValue end = fixture.events.at(i).value(QStringLiteral("end_time"));
        if (!end.isUndefined() && !end.isNull() && !isDateTime(end))
            return fail(error, QStringLiteral("events[%1] has an end_time that is not an ISO 8601 date-time").arg(i));
    }
    return true;
}

} // namespace

// Scans from the front and returns the first match. Ids are unique in a list read by fromJson, so
// there the first match is the only one.
qsizetype indexOfId(const QList<QJsonObject>& records, const QString& id)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

std::optional<Fixture> Fixture::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, QStringLiteral("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        fail(error, QStringLiteral("the fixture must be a JSON object"));
        return std::nullopt;
    }
    const QJsonObject root = document.object();

    static const QStringList known{
        QStringLiteral("about"),
        QStringLiteral("read_at"),
        QStringLiteral("users"),
        QStringLiteral("projects"),
        QStringLiteral("tasks"),
        QStringLiteral("events"),
        QStringLiteral("preps"),
        QStringLiteral("review_items"),
        QStringLiteral("inbox"),
        QStringLiteral("captures"),
        QStringLiteral("preferences"),
        QStringLiteral("unavailable_sources"),
    };
    // A misspelt member would otherwise silently serve nothing.
    for (const QString& key : root.keys()) {
        if (!known.contains(key)) {
            fail(error, QStringLiteral("unknown member \"%1\"").arg(key));
            return std::nullopt;
        }
    }

    Fixture fixture;
    fixture.about = root.value(QStringLiteral("about")).toString();
    fixture.readAt = root.value(QStringLiteral("read_at")).toString();
    // Tests for presence rather than for null, so an explicit null is refused here, although the
    // lists and the other members below take null as absent.
    if (root.contains(QStringLiteral("read_at")) && !isDateTime(root.value(QStringLiteral("read_at")))) {
        fail(error, QStringLiteral("\"read_at\" must be an ISO 8601 date-time with a zone"));
        return std::nullopt;
    }
    for (const ListRule& rule : listRules) {
        if (!readList(root, rule, fixture, error))
            return std::nullopt;
    }
    // Has to follow the loop above, since it reads the filled task and event lists rather than the
    // JSON.
    if (!checkTasks(fixture, error))
        return std::nullopt;

    const QJsonValue preps = root.value(QStringLiteral("preps"));
    if (!preps.isUndefined() && !preps.isNull()) {
        if (!preps.isObject()) {
            fail(error, QStringLiteral("\"preps\" must be an object keyed by event id"));
            return std::nullopt;
        }
        const QJsonObject byEvent = preps.toObject();
        // The keys are not compared with the event list, so an entry for an id that no event has
        // is kept.
        for (auto it = byEvent.begin(); it != byEvent.end(); ++it) {
            if (!it.value().isObject()) {
                fail(error, QStringLiteral("preps[\"%1\"] must be an object").arg(it.key()));
                return std::nullopt;
            }
            fixture.preps.insert(it.key(), it.value().toObject());
        }
    }

    const QJsonValue preferences = root.value(QStringLiteral("preferences"));
    if (!preferences.isUndefined() && !preferences.isNull()) {
        if (!preferences.isObject()) {
            fail(error, QStringLiteral("\"preferences\" must be an object"));
            return std::nullopt;
        }
        fixture.preferences = preferences.toObject();
    }

    const QJsonValue unavailable = root.value(QStringLiteral("unavailable_sources"));
    if (!unavailable.isUndefined() && !unavailable.isNull()) {
        const QJsonArray sources = unavailable.toArray();
        // toArray() gives an empty array for a value of another type, and all_of is true for an
        // empty range. Without the isArray() test a plain string such as "mail" would pass as an
        // empty list.
        const bool allStrings = unavailable.isArray()
            && std::all_of(sources.begin(), sources.end(), [](const QJsonValue& v) { return v.isString(); });
        if (!allStrings) {
            fail(error, QStringLiteral("\"unavailable_sources\" must be an array of strings"));
            return std::nullopt;
        }
        fixture.unavailableSources = sources;
    }
    return fixture;
}

std::optional<Fixture> Fixture::fromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // Takes the bare message so that the path can be put in front of it; the caller's error stays
    // untouched on success.
    QString inner;
    std::optional<Fixture> fixture = fromJson(file.readAll(), &inner);
    if (!fixture)
        fail(error, path + QStringLiteral(": ") + inner);
    return fixture;
}

// Lists and objects are written even when empty, but about and read_at only when they hold text:
// fromJson checks read_at whenever it is present, so an empty one must be left out for the result
// to read back.
QJsonObject Fixture::toJson() const
{
    auto array = [](const QList<QJsonObject>& records) {
        QJsonArray out;
        for (const QJsonObject& record : records)
            out.append(record);
        return out;
    };
    QJsonObject prepsObject;
    for (auto it = preps.begin(); it != preps.end(); ++it)
        prepsObject.insert(it.key(), it.value());

    QJsonObject root;
    if (!about.isEmpty())
        root.insert(QStringLiteral("about"), about);
    if (!readAt.isEmpty())
        root.insert(QStringLiteral("read_at"), readAt);
    for (const ListRule& rule : listRules)
        root.insert(QString::fromLatin1(rule.key), array(this->*rule.member));
    root.insert(QStringLiteral("preps"), prepsObject);
    root.insert(QStringLiteral("preferences"), preferences);
    root.insert(QStringLiteral("unavailable_sources"), unavailableSources);
    return root;
}

} // namespace bwfake
