#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace bwfake {

// The data the fake serves, in the service's own wire shapes (snake_case keys).
// The fixture file is one JSON object with these members, each optional:
//
//   "about"               free text describing the fixture (ignored)
//   "read_at"             the moment the fixture is meant to be read at (ISO
//                         8601 with a zone); the program moves such a fixture
//                         to the current day (FixtureMove.h)
//   "users"               [{id, full_name, display_name, timezone, ...}]; the
//                         profile of the token's user is served from here
//   "projects"            [{id, name, ...}]
//   "tasks"               [Task]: status "completed" means done; due_date is
//                         "YYYY-MM-DD"
//   "events"              [Event]: start_time (and end_time) as ISO 8601 with a zone
//   "preps"               {event id: {attendees, related_tasks, related_captures}}
//   "review_items"        [ReviewItem]: a missing review_status counts as "pending"
//   "inbox"               [InboxItem]: received_at with a zone; a missing
//                         "status" counts as "active"
//   "captures"            [Capture]: created_at with a zone
//   "preferences"         {...}, served as is
//   "unavailable_sources" [string]
//
// Every record of a list needs a string "id", unique within its list; records
// are otherwise served exactly as written, extra keys included.
struct Fixture {
    QList<QJsonObject> users;
    QList<QJsonObject> projects;
    QList<QJsonObject> tasks;
    QList<QJsonObject> events;
    QHash<QString, QJsonObject> preps;
    QList<QJsonObject> reviewItems;
    QList<QJsonObject> inbox;
    QList<QJsonObject> captures;
    QJsonObject preferences;
    QJsonArray unavailableSources;
    QString about;
    QString readAt;

    // Nothing, with a message naming the offending member, when the document
    // does not follow the format above.
    static std::optional<Fixture> fromJson(const QByteArray& json, QString* error = nullptr);
    static std::optional<Fixture> fromFile(const QString& path, QString* error = nullptr);

    // The fixture format again, so a test can read what changed.
    QJsonObject toJson() const;
};

// Finds the record with the given "id"; -1 when there is none.
qsizetype indexOfId(const QList<QJsonObject>& records, const QString& id);

} // namespace bwfake
