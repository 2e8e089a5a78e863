/*
 * Checks how reply bodies turn into typed records, by comparing a text digest of the decoded
 * record with the text each row expects. A row names a reply kind, decodeAs() picks the matching
 * record type, and decodeAndDigest() decodes the body and renders either the record or a fixed
 * failure text. The syntax rows take the same path through the profile reply, with the value under
 * test placed beneath a key that is ignored. The remaining tests look at string unescaping and at
 * key conversion, and check that the decoder's own key matching agrees with that conversion.
 */
#include "ReplyDigest.h"

#include "Brindlewick/service/api/BWAPI.h"
#include "Brindlewick/service/api/BWSnakeCase.h"
#include "Brindlewick/store/BWDataError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Stands for a decoding failure in the expected column. The digests expected in the rows start
// with "{", so the two cannot be confused.
const QString failed = QStringLiteral("error");

// Turns success and failure into text, so one expected column covers both. A BWDataError of
// another kind gives a text that no row expects, so the row fails and is not mistaken for a
// decoding failure. Other exception types are not caught here.
template <class T>
QString decodeAndDigest(const QByteArray& body)
{
    try {
        return digest(BWAPI::decodeReply<T>(body));
    } catch (const BWDataError& error) {
        return error.kind() == BWDataError::Kind::decoding ? failed : QStringLiteral("wrong error kind");
    }
}

// Maps the row's text to a template argument, which has to be known at compile time. A new reply
// kind needs a branch here before rows can use it. A misspelt name falls through to the last
// return, whose text no row expects, so the row fails visibly.
QString decodeAs(const QString& reply, const QByteArray& body)
{
    if (reply == u"dashboard")
        return decodeAndDigest<BWAPI::DashboardPage>(body);
    if (reply == u"completed")
        return decodeAndDigest<BWAPI::CompletedTasks>(body);
    if (reply == u"events")
        return decodeAndDigest<BWAPI::CalendarEvents>(body);
    if (reply == u"prep")
        return decodeAndDigest<BWAPI::MeetingPrepResponse>(body);
    if (reply == u"review")
        return decodeAndDigest<BWAPI::ReviewItems>(body);
    if (reply == u"inbox")
        return decodeAndDigest<BWAPI::InboxList>(body);
    if (reply == u"captures")
        return decodeAndDigest<BWAPI::CaptureList>(body);
    if (reply == u"profile")
        return decodeAndDigest<BWAPI::Profile>(body);
    if (reply == u"refresh")
        return decodeAndDigest<BWAPI::RefreshResponse>(body);
    return QStringLiteral("unknown reply kind");
}

} // namespace

class TestAPIReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In the expected digests, a field that is missing or null is left out, and "?" marks a value
    // that is present but has no usable reading. The bodies are wrapped in QByteArray because Qt
    // Test stores a bare literal as QString, which would not match the column type.
    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // Tasks dashboard.
        QTest::newRow("dashboard: every field")
            << "dashboard"
            << QByteArray(R"({"overdue":[{"id":"t1","title":"Pay rent","due_date":"2026-03-01","due_time":"9:00",
                "priority":"high","status":"open","completed_at":"2026-03-02T08:00:00Z","project_id":"p1",
                "estimated_duration_minutes":30,"source":"email","source_capture_platform":"mac","timeframe":"today"}],
                "today":[],"counts":{"overdue":1,"today":0,"this_week":4,"later":2,"total":7},
                "totals":{"total":"12"},"facets":{"projects":[{"id":"p1","name":"Home"}]}})")
            << R"({overdue=[{id="t1" title="Pay rent" dueDate="2026-03-01" dueTime="9:00" priority="high" status="open" completedAt="2026-03-02T08:00:00Z" projectId="p1" estimatedDurationMinutes=30 source="email" sourceCapturePlatform="mac" timeframe="today"}] today=[] counts={overdue=1 today=0 thisWeek=4 later=2 total=7} totals={total=12} facets={projects=[{id="p1" name="Home"}]}})";
        // A missing field and a null field give the same digest, so this row and the next both
        // expect an empty record.
        QTest::newRow("dashboard: empty object") << "dashboard" << QByteArray("{}") << "{}";
        QTest::newRow("dashboard: every field null")
            << "dashboard" << QByteArray(R"({"overdue":null,"today":null,"counts":null,"totals":null,"facets":null})")
            << "{}";
        // Keys are converted before they are compared with field names. "_due_date" keeps its
        // leading underscore and "due_date_" its trailing one, so d and g have no dueDate.
        // "duedate" has no underscore to split at and stays as it is. "ID" and "Title" are
        // unchanged for the same reason: the first leaves its task without an id, which drops it,
        // and the second leaves j with only an id.
        QTest::newRow("dashboard: key spellings")
            << "dashboard"
            << QByteArray(R"({"today":[{"id":"a","due_date":"1"},{"id":"b","Due_Date":"2"},{"id":"c","dueDate":"3"},
                {"id":"d","_due_date":"4"},{"id":"e","due__date":"5"},{"id":"f","DUE_DATE":"6"},{"id":"g","due_date_":"7"},
                {"id":"h","duedate":"8"},{"ID":"i"},{"id":"j","Title":"x"}]})")
            << R"({today=[{id="a" dueDate="1"},{id="b" dueDate="2"},{id="c" dueDate="3"},{id="d"},{id="e" dueDate="5"},{id="f" dueDate="6"},{id="g"},{id="h"},{id="j"}]})";
        QTest::newRow("dashboard: escaped keys follow the same rule")
            << "dashboard"
            << QByteArray(
                   R"({"today":[{"id":"a","due\u005fdate":"1"},{"\u0069d":"b","Due_Dat\u0065":"2"},{"id":"c","_due\u005fdate":"3"}]})")
            << R"({today=[{id="a" dueDate="1"},{id="b" dueDate="2"},{id="c"}]})";
        // An empty text counts as present, so the empty id satisfies the need for an id and the
        // task is kept.
        QTest::newRow("dashboard: empty title and empty id")
            << "dashboard" << QByteArray(R"({"today":[{"id":"","title":""}]})") << R"({today=[{id="" title=""}]})";
        // A failing element removes only itself from the list. The first task lacks an id and t2
        // has a number for its title, yet t3 after them is still read.
        QTest::newRow("dashboard: failing tasks dropped")
            << "dashboard"
            << QByteArray(R"({"today":[{"title":"no id"},{"id":"t2","title":5},{"id":"t3","title":"ok"}]})")
            << R"({today=[{id="t3" title="ok"}]})";
        // A null id is treated like a missing one. The last two elements, null and "t", are not
        // objects at all, and they are dropped in the same way.
        QTest::newRow("dashboard: id null, number or array")
            << "dashboard" << QByteArray(R"({"overdue":[{"id":null},{"id":7},{"id":["x"]},{"id":"x"},null,"t"]})")
            << R"({overdue=[{id="x"}]})";
        // The estimate is read leniently: the text "45" becomes 45, and true becomes "?" without
        // costing the task. Null leaves the field out, as for other fields.
        QTest::newRow("dashboard: estimate as text, true, null")
            << "dashboard"
            << QByteArray(
                   R"({"today":[{"id":"a","estimated_duration_minutes":"45"},{"id":"b","estimated_duration_minutes":true},
                {"id":"c","estimated_duration_minutes":null}]})")
            << R"({today=[{id="a" estimatedDurationMinutes=45},{id="b" estimatedDurationMinutes=?},{id="c"}]})";
        // The counts follow the same lenient rule. 1.9 is cut to 1, while "many", the array and
        // the object each become "?". Only the null for later disappears from the digest.
        QTest::newRow("dashboard: odd counts never fail")
            << "dashboard"
            << QByteArray(R"({"counts":{"overdue":"many","today":1.9,"this_week":[],"later":null,"total":{}}})")
            << "{counts={overdue=? today=1 thisWeek=? total=?}}";
        // A facet needs an id just as a task does, but its name may be null.
        QTest::newRow("dashboard: project facet without id dropped")
            << "dashboard" << QByteArray(R"({"facets":{"projects":[{"name":"x"},{"id":"p","name":null}]}})")
            << R"({facets={projects=[{id="p"}]}})";
        // due_date and dueDate both convert to dueDate, so they compete for one field, and the one
        // later in the body wins whatever its spelling.
        QTest::newRow("dashboard: later key wins")
            << "dashboard" << QByteArray(R"({"today":[{"id":"a","due_date":"first","dueDate":"second"}]})")
            << R"({today=[{id="a" dueDate="second"}]})";
        // The number 5 would be the wrong kind for dueDate, but the later key replaces it before
        // the kind is checked, so the task survives.
        QTest::newRow("dashboard: overridden value is not looked at")
            << "dashboard" << QByteArray(R"({"today":[{"id":"a","dueDate":5,"due_date":"kept"}]})")
            << R"({today=[{id="a" dueDate="kept"}]})";
        // The reverse order of the row above: the winner is now the number 5. The earlier usable
        // "x" is not taken as a fallback, and task a is dropped.
        QTest::newRow("dashboard: winning value has the wrong kind")
            << "dashboard" << QByteArray(R"({"today":[{"id":"a","due_date":"x","dueDate":5},{"id":"b"}]})")
            << R"({today=[{id="b"}]})";
        QTest::newRow("dashboard: unknown keys ignored, whatever they hold")
            << "dashboard"
            << QByteArray(
                   R"({"today":[{"id":"a","extra":{"deep":[1,2,{"x":null}]},"tags":["t"]}],"unknown":true,"paged":1})")
            << R"({today=[{id="a"}]})";
        // A list or nested object of the wrong kind has no enclosing list element that could be
        // dropped, so the failure reaches the whole reply. The text "[]" is still a string and is
        // not parsed again as an array.
        QTest::newRow("dashboard: overdue an object") << "dashboard" << QByteArray(R"({"overdue":{}})") << failed;
        QTest::newRow("dashboard: today a string") << "dashboard" << QByteArray(R"({"today":"[]"})") << failed;
        QTest::newRow("dashboard: counts an array") << "dashboard" << QByteArray(R"({"counts":[]})") << failed;
        QTest::newRow("dashboard: totals a number") << "dashboard" << QByteArray(R"({"totals":3})") << failed;
        QTest::newRow("dashboard: facets a string") << "dashboard" << QByteArray(R"({"facets":"x"})") << failed;
        // The failure starts one level down, inside facets, and still ends the whole reply because
        // no list lies between.
        QTest::newRow("dashboard: projects an object")
            << "dashboard" << QByteArray(R"({"facets":{"projects":{}}})") << failed;

        // Completed tasks.
        QTest::newRow("completed: tasks and total")
            << "completed"
            << QByteArray(
                   R"({"tasks":[{"id":"c1","status":"completed","completed_at":"2026-03-01T10:00:00Z"},{"id":1}],"total":"3"})")
            << R"({tasks=[{id="c1" status="completed" completedAt="2026-03-01T10:00:00Z"}] total=3})";
        // The object looks like a single task, but it is not wrapped into a list of one.
        QTest::newRow("completed: tasks an object") << "completed" << QByteArray(R"({"tasks":{"id":"c1"}})") << failed;

        // Calendar events. The links' slashes are escaped: moc mistakes "//"
        // inside a raw string that spans lines for a comment.
        QTest::newRow("events: every field")
            << "events"
            << QByteArray(R"({"events":[{"id":"e1","title":"Standup","description":"Daily","location":"Room 4",
                "start_time":"2026-03-04T09:00:00Z","end_time":"2026-03-04T09:15:00+01:00","is_all_day":false,
                "status":"confirmed","meeting_link":"https:\/\/meet.example\/abc","response_status":"accepted",
                "attendee_count":"6","html_link":"https:\/\/cal.example\/e1","source":"google"}],
                "unavailable_sources":["outlook",""]})")
            << R"({events=[{id="e1" title="Standup" description="Daily" location="Room 4" startTime="2026-03-04T09:00:00Z" endTime="2026-03-04T09:15:00+01:00" isAllDay=false status="confirmed" meetingLink="https://meet.example/abc" responseStatus="accepted" attendeeCount=6 htmlLink="https://cal.example/e1" source="google"}] unavailableSources=["outlook",""]})";
        // Booleans are strict: 1 is not taken as true. As the flag sits inside a list element, the
        // cost is that event and not the reply.
        QTest::newRow("events: is_all_day 1 drops the event")
            << "events" << QByteArray(R"({"events":[{"id":"e1","is_all_day":1},{"id":"e2","is_all_day":true}]})")
            << R"({events=[{id="e2" isAllDay=true}]})";
        // Lists of plain texts are stricter than lists of records: one bad element fails the reply
        // and is not dropped. The valid "google" before it does not help.
        QTest::newRow("events: unavailable_sources holds a number")
            << "events" << QByteArray(R"({"events":[],"unavailable_sources":["google",1]})") << failed;
        // Null is accepted as a field's value but not as an element of a text list.
        QTest::newRow("events: unavailable_sources holds null")
            << "events" << QByteArray(R"({"unavailable_sources":[null]})") << failed;
        QTest::newRow("events: unavailable_sources a string")
            << "events" << QByteArray(R"({"unavailable_sources":"google"})") << failed;
        QTest::newRow("events: events a string") << "events" << QByteArray(R"({"events":"none"})") << failed;

        // Meeting preparation.
        QTest::newRow("prep: every field")
            << "prep" << QByteArray(R"({"prep":{"attendees":["ana@example.com","Ben"],
                "related_tasks":[{"id":"t1","title":"Agenda","due_date":"2026-03-04","status":"open"},{},{"title":3}],
                "related_captures":[{"id":"c1","source":"voice","summary":"Notes","created_at":"2026-03-03T20:00:00Z"},{"id":null}]}})")
            << R"({prep={attendees=["ana@example.com","Ben"] relatedTasks=[{id="t1" title="Agenda" dueDate="2026-03-04" status="open"},{}] relatedCaptures=[{id="c1" source="voice" summary="Notes" createdAt="2026-03-03T20:00:00Z"},{}]}})";
        // As with other fields, null means that there is no preparation, whereas a value of the
        // wrong kind is an error.
        QTest::newRow("prep: prep null") << "prep" << QByteArray(R"({"prep":null})") << "{}";
        QTest::newRow("prep: prep an array") << "prep" << QByteArray(R"({"prep":[]})") << failed;
        // Attendees form a text list, so a single object among them fails the reply.
        QTest::newRow("prep: attendees hold an object")
            << "prep" << QByteArray(R"({"prep":{"attendees":[{}]}})") << failed;
        // Entries in the two related lists may lack an id, unlike dashboard tasks, and an entry of
        // the wrong shape is dropped. That leniency covers entries only: a related list that is
        // not an array fails the reply.
        QTest::newRow("prep: related_tasks an object")
            << "prep" << QByteArray(R"({"prep":{"related_tasks":{"id":"t"}}})") << failed;
        QTest::newRow("prep: related_captures a number")
            << "prep" << QByteArray(R"({"prep":{"related_captures":0}})") << failed;

        // Review items.
        QTest::newRow("review: every field")
            << "review"
            << QByteArray(R"({"items":[{"id":"r1","source_integration":"gmail","suggestion_type":"update_task",
                "importance_reason":"Deadline moved","importance_category":"urgent",
                "suggested_payload":{"title":"Ship it","content":"Body","action":"update","suggested_tasks":[{"x":1},"y",null],
                  "patch":{"due_date":"2026-03-05","description_append":"More","follow_up_task":{"title":"Call back"}}},
                "evidence":{"subject":"Re: launch","snippet":"We moved","quote":"moved to Friday","from":"ana@example.com","from_name":"Ana"},
                "review_status":"pending","target_task":{"id":"t1","title":"Launch","status":"open","due_date":"2026-03-04"},
                "created_at":"2026-03-03T12:00:00Z"}]})")
            << R"({items=[{id="r1" sourceIntegration="gmail" suggestionType="update_task" importanceReason="Deadline moved" importanceCategory="urgent" suggestedPayload={title="Ship it" content="Body" action="update" suggestedTasks=3 patch={dueDate="2026-03-05" descriptionAppend="More" followUpTask={title="Call back"}}} evidence={subject="Re: launch" snippet="We moved" quote="moved to Friday" from="ana@example.com" fromName="Ana"} reviewStatus="pending" targetTask={id="t1" title="Launch" status="open" dueDate="2026-03-04"} createdAt="2026-03-03T12:00:00Z"}]})";
        // The failure travels up from target_task to the nearest enclosing list element, here the
        // review item. r1 goes and r2 stays.
        QTest::newRow("review: target_task a string drops the item")
            << "review" << QByteArray(R"({"items":[{"id":"r1","target_task":"t1"},{"id":"r2"}]})")
            << R"({items=[{id="r2"}]})";
        // Evidence texts are lenient: 42 becomes "42" and -2.5 becomes "-2.5". A boolean or an
        // array has no text reading and shows as "?", and null is left out. The item is kept
        // throughout.
        QTest::newRow("review: evidence numbers become texts")
            << "review"
            << QByteArray(
                   R"({"items":[{"id":"r1","evidence":{"subject":42,"snippet":-2.5,"quote":true,"from":null,"from_name":[]}}]})")
            << R"({items=[{id="r1" evidence={subject="42" snippet="-2.5" quote=? fromName=?}}]})";
        // Only the number of suggested tasks shows in the digest, and their content does not
        // matter. The number under title, which would drop a dashboard task, has no effect here.
        QTest::newRow("review: three suggested tasks of any shape")
            << "review"
            << QByteArray(
                   R"({"items":[{"id":"r1","suggested_payload":{"suggested_tasks":[{},{"title":1},{"a":{"b":[]}}]}}]})")
            << R"({items=[{id="r1" suggestedPayload={suggestedTasks=3}}]})";
        // r1 to r6 each carry one value of the wrong kind at a different depth, and each loses the
        // whole item, not just the nested part. r7 is the counterexample: the due_date inside a
        // patch is a lenient text, so the number 20260305 becomes "20260305" and the item
        // survives.
        QTest::newRow("review: nested failures drop the item")
            << "review" << QByteArray(R"({"items":[{"id":"r1","suggested_payload":{"patch":{"follow_up_task":"x"}}},
                {"id":"r2","suggested_payload":{"suggested_tasks":{}}},{"id":"r3","evidence":[]},
                {"id":"r4","target_task":{"title":5}},{"id":"r5","suggested_payload":[]},{"id":"r6","review_status":1},
                {"id":"r7","suggested_payload":{"patch":{"due_date":20260305}}}]})")
            << R"({items=[{id="r7" suggestedPayload={patch={dueDate="20260305"}}}]})";
        // Dropping works for elements of the list. The list itself still has to be an array.
        QTest::newRow("review: items an object") << "review" << QByteArray(R"({"items":{}})") << failed;

        // Inbox.
        QTest::newRow("inbox: every field")
            << "inbox"
            << QByteArray(
                   R"({"items":[{"id":"i1","integration":"slack","received_at":"2026-03-04T07:00:00Z","is_read":false,"placement":"focus"}],
                "view_counts":{"focus":"3","other":2.5},"has_more":true,"next_cursor":"abc"})")
            << R"({items=[{id="i1" integration="slack" receivedAt="2026-03-04T07:00:00Z" isRead=false placement="focus"}] viewCounts={focus=3 other=2} hasMore=true nextCursor="abc"})";
        // The text "yes" is no boolean and drops i1. Null counts as a missing flag, so i2 stays
        // and its digest shows no isRead.
        QTest::newRow("inbox: is_read a text drops the item")
            << "inbox" << QByteArray(R"({"items":[{"id":"i1","is_read":"yes"},{"id":"i2","is_read":null}]})")
            << R"({items=[{id="i2"}]})";
        // The same strict boolean rule as for is_read, but has_more belongs to the reply itself,
        // so the whole reply fails.
        QTest::newRow("inbox: has_more the text true") << "inbox" << QByteArray(R"({"has_more":"true"})") << failed;
        QTest::newRow("inbox: has_more 0") << "inbox" << QByteArray(R"({"has_more":0})") << failed;
        // The cursor is a strict text. 5 is not turned into "5", as it would be in the evidence
        // fields.
        QTest::newRow("inbox: next_cursor a number") << "inbox" << QByteArray(R"({"next_cursor":5})") << failed;
        QTest::newRow("inbox: view_counts an array") << "inbox" << QByteArray(R"({"view_counts":[]})") << failed;
        // An empty string is not taken for an empty list.
        QTest::newRow("inbox: items a string") << "inbox" << QByteArray(R"({"items":""})") << failed;

        // Captures.
        QTest::newRow("captures: every field")
            << "captures"
            << QByteArray(
                   R"({"data":[{"id":"c1","type":"voice","created_at":"2026-03-04T06:00:00Z","source_platform":"ios"},{"type":"text"}],
                "pagination":{"total":120,"has_more":true}})")
            << R"({data=[{id="c1" type="voice" createdAt="2026-03-04T06:00:00Z" sourcePlatform="ios"}] pagination={total=120 hasMore=true}})";
        // Pagination is not a list element either, so its bad flag fails the reply together with
        // any captures in it.
        QTest::newRow("captures: has_more a text")
            << "captures" << QByteArray(R"({"pagination":{"has_more":"no"}})") << failed;
        QTest::newRow("captures: pagination a string") << "captures" << QByteArray(R"({"pagination":"1"})") << failed;
        QTest::newRow("captures: data an object") << "captures" << QByteArray(R"({"data":{}})") << failed;

        // Profile.
        QTest::newRow("profile: every field")
            << "profile" << QByteArray(R"({"full_name":"Ana Lima","display_name":"Ana","timezone":"Europe/Berlin"})")
            << R"({fullName="Ana Lima" displayName="Ana" timezone="Europe/Berlin"})";
        // The profile texts are strict as well: a number, an object or false in any of the three
        // fails the reply.
        QTest::newRow("profile: full_name a number") << "profile" << QByteArray(R"({"full_name":5})") << failed;
        QTest::newRow("profile: display_name an object") << "profile" << QByteArray(R"({"display_name":{}})") << failed;
        QTest::newRow("profile: timezone false") << "profile" << QByteArray(R"({"timezone":false})") << failed;

        // Token renewal.
        QTest::newRow("refresh: every field")
            << "refresh"
            << QByteArray(R"({"access_token":"a.b.c","refresh_token":"r2","user":{"id":"u1","email":"x@y"}})")
            << R"({accessToken="a.b.c" refreshToken="r2" user={id="u1"}})";
        QTest::newRow("refresh: only access_token")
            << "refresh" << QByteArray(R"({"access_token":"a.b.c"})") << R"({accessToken="a.b.c"})";
        QTest::newRow("refresh: nulls") << "refresh"
                                        << QByteArray(R"({"access_token":"t","refresh_token":null,"user":null})")
                                        << R"({accessToken="t"})";
        // The user object is present but empty, which the digest shows as "user={}". That differs
        // from a null user, which is left out.
        QTest::newRow("refresh: user without id") << "refresh" << QByteArray(R"({"user":{}})") << "{user={}}";
        QTest::newRow("refresh: user a string")
            << "refresh" << QByteArray(R"({"access_token":"t","user":"u1"})") << failed;
        // The user's id may be missing but must be a text when given. The user is not a list
        // element, so the failure takes the reply with it.
        QTest::newRow("refresh: user id a number") << "refresh" << QByteArray(R"({"user":{"id":1}})") << failed;
        QTest::newRow("refresh: access_token a number") << "refresh" << QByteArray(R"({"access_token":1})") << failed;
        QTest::newRow("refresh: refresh_token an array")
            << "refresh" << QByteArray(R"({"refresh_token":[]})") << failed;

        // Bodies that are not one JSON object.
        QTest::newRow("body: array") << "dashboard" << QByteArray("[]") << failed;
        // A default QByteArray has no bytes, and no bytes are not an empty object.
        QTest::newRow("body: empty") << "dashboard" << QByteArray() << failed;
        QTest::newRow("body: not JSON") << "dashboard" << QByteArray("<html>Bad gateway</html>") << failed;
        QTest::newRow("body: null") << "refresh" << QByteArray("null") << failed;
        // The body is a JSON string whose text happens to be "{}". It is not unpacked into an
        // object.
        QTest::newRow("body: string") << "profile" << QByteArray(R"("{}")") << failed;
        // White space before, inside and after the object is accepted, and the next row shows that
        // nothing else may follow it.
        QTest::newRow("body: white space around") << "profile" << QByteArray(" \r\n\t{}\n ") << "{}";
        QTest::newRow("body: text after the object") << "profile" << QByteArray("{} {}") << failed;
        // Task a is complete, but the list and the outer object are never closed. The part already
        // read is discarded and not returned as a shorter reply.
        QTest::newRow("body: cut short") << "dashboard" << QByteArray(R"({"today":[{"id":"a"})") << failed;
    }

    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(decodeAs(reply, body), expected);
    }

    // Bodies must be strict JSON everywhere, even under keys nothing reads.
    void syntax_data()
    {
        // Later the value is placed inside a profile body, so valid tells whether that body as a
        // whole is accepted.
        QTest::addColumn<QByteArray>("value"); // under an ignored key
        QTest::addColumn<bool>("valid");

        QTest::newRow("nested containers") << QByteArray(R"({"a":[1,{"b":[]},[[]]],"c":{}})") << true;
        // Accepting the thirty-digit integer shows that an ignored number is checked for its form
        // and not for fitting a numeric type.
        QTest::newRow("numbers") << QByteArray("[0,-0,1.5,-2e10,3E+2,4e-2,123456789012345678901234567890]") << true;
        QTest::newRow("literals") << QByteArray("[true,false,null]") << true;
        QTest::newRow("escapes") << QByteArray("\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\ud83d\\ude00\"") << true;
        QTest::newRow("UTF-8 text") << QByteArray("\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\"") << true;
        QTest::newRow("white space inside") << QByteArray(" [ 1 , { \"a\" : 2 } ] ") << true;
        // The surrounding body object adds one level, so 511 arrays make 512 levels in total.
        QTest::newRow("nesting at the limit") << QByteArray(511, '[') + QByteArray(511, ']') << true;

        // 600 arrays plus the body object make 601 levels. The brackets are balanced, so depth is
        // the only reason to refuse them.
        QTest::newRow("nesting beyond the limit") << QByteArray(600, '[') + QByteArray(600, ']') << false;
        QTest::newRow("trailing comma in array") << QByteArray("[1,]") << false;
        QTest::newRow("trailing comma in object") << QByteArray(R"({"a":1,})") << false;
        QTest::newRow("missing value") << QByteArray(R"({"a":})") << false;
        QTest::newRow("single quotes") << QByteArray("'a'") << false;
        QTest::newRow("unquoted key") << QByteArray("{a:1}") << false;
        QTest::newRow("non-string key") << QByteArray("{1:1}") << false;
        // This row and the ones down to "minus alone" are forms that many number parsers take but
        // the JSON grammar does not: a digit is required before the point, after the point and in
        // the exponent.
        QTest::newRow("leading zero") << QByteArray("01") << false;
        QTest::newRow("plus sign") << QByteArray("+1") << false;
        QTest::newRow("bare point") << QByteArray(".5") << false;
        QTest::newRow("point without fraction") << QByteArray("1.") << false;
        QTest::newRow("exponent without digits") << QByteArray("1e") << false;
        QTest::newRow("minus alone") << QByteArray("-") << false;
        // strtod() and similar functions read NaN, Infinity and 0x10, so handing an unchecked
        // token to one of them would let these rows through.
        QTest::newRow("NaN") << QByteArray("NaN") << false;
        QTest::newRow("Infinity") << QByteArray("Infinity") << false;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << false;
        QTest::newRow("capitalised literal") << QByteArray("True") << false;
        QTest::newRow("cut literal") << QByteArray("nul") << false;
        QTest::newRow("unknown escape") << QByteArray(R"("\x41")") << false;
        QTest::newRow("short unicode escape") << QByteArray(R"("\u12")") << false;
        QTest::newRow("lone high surrogate") << QByteArray(R"("\ud800")") << false;
        QTest::newRow("lone low surrogate") << QByteArray(R"("\udc00")") << false;
        QTest::newRow("high surrogate then letter") << QByteArray(R"("\ud800\u0041")") << false;
        // This is an ordinary C++ literal, not a raw one, so \n puts a real newline byte into the
        // JSON string. JSON requires control characters to be escaped.
        QTest::newRow("raw newline in string") << QByteArray("\"a\nb\"") << false;
        QTest::newRow("raw tab in string") << QByteArray("\"a\tb\"") << false;
        QTest::newRow("unterminated string") << QByteArray("\"abc") << false;
        // The byte 0xff occurs nowhere in UTF-8. The following rows use bytes that look plausible
        // but are still invalid: c0 af is "/" in two bytes where one is enough, ed a0 80 encodes
        // the surrogate U+D800, f4 90 80 80 would be U+110000, and e2 82 lacks its third byte.
        QTest::newRow("invalid UTF-8 byte") << QByteArray("\"\xff\"") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("\"\xc0\xaf\"") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\"\xed\xa0\x80\"") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\"\xf4\x90\x80\x80\"") << false;
        QTest::newRow("cut UTF-8 sequence") << QByteArray("\"\xe2\x82\"") << false;
        // The length is given because the constructor would otherwise stop at the NUL byte,
        // leaving a plain "1", which is valid.
        QTest::newRow("NUL byte outside strings") << QByteArray("1\0", 2) << false;
        QTest::newRow("comment") << QByteArray("1 // note") << false;
    }

    void syntax()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        // full_name comes after the tested value, so the decoder has to get past that value
        // correctly to reach it. A valid row therefore proves both that the value was accepted and
        // that reading resumed at the right place. For the value 01 the body is
        // {"x":01,"full_name":"A"}.
        const QString result = decodeAs(QStringLiteral("profile"), "{\"x\":" + value + ",\"full_name\":\"A\"}");
        QCOMPARE(result, valid ? QStringLiteral(R"({fullName="A"})") : failed);
    }

    void textsAreUnescaped()
    {
        const auto profile =
            BWAPI::decodeReply<BWAPI::Profile>("{\"full_name\":\"q\\\"b\\\\s\\/ \\b\\f\\n\\r\\t \\u00e9\\u20ac "
                                               "\\ud83d\\ude00 \\u0000end\",\"display_name\":\"Gr"
                                               "\xc3\xbc\xc3\x9f"
                                               "\",\"timezone\":\"\"}");
        // The NUL is added as a QChar of its own. The "end" after it shows that the text is not
        // cut at the NUL.
        QCOMPARE(*profile.fullName,
                 QStringLiteral(u"q\"b\\s/ \b\f\n\r\t é€ 😀 ") + QChar(u'\0') + QStringLiteral("end"));
        QCOMPARE(*profile.displayName, QStringLiteral(u"Grüß"));
        // An empty text must be present and empty. Testing only for emptiness could not tell that
        // from a missing field, and has_value() has to hold before the optional is dereferenced.
        QVERIFY(profile.timezone.has_value());
        QVERIFY(profile.timezone->isEmpty());
    }

    // The rows pin down one procedure: underscores at the edges are set aside, the rest is split
    // at underscores, the first word is lower-cased, later words are capitalised, and the edges
    // are put back. A key with no underscore between words is left as it is.
    void keyConversion_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("converted");

        QTest::newRow("snake case") << "due_date"
                                    << "dueDate";
        QTest::newRow("capitalised words") << "Due_Date"
                                           << "dueDate";
        QTest::newRow("upper case words") << "DUE_DATE"
                                          << "dueDate";
        QTest::newRow("camel case unchanged") << "dueDate"
                                              << "dueDate";
        // With no underscore there is nothing to split, so the capital T is not lowered. That is
        // why the dashboard rows ignore a "Title" key.
        QTest::newRow("capitalised single word unchanged") << "Title"
                                                           << "Title";
        // Only the inner underscore separates words. The result "_dueDate" differs from "dueDate",
        // so such a key does not match the field.
        QTest::newRow("leading underscore kept") << "_due_date"
                                                 << "_dueDate";
        QTest::newRow("trailing underscores kept") << "due_date__"
                                                   << "dueDate__";
        // The empty word between the two underscores adds nothing, so a run acts as one separator.
        QTest::newRow("run of underscores") << "due__date"
                                            << "dueDate";
        QTest::newRow("three words") << "estimated_duration_minutes"
                                     << "estimatedDurationMinutes";
        // The words are "is", "aLL" and "DAY". Later words are lowered after their first letter as
        // well, which gives "All" and "Day".
        QTest::newRow("mixed-case later word") << "is_aLL_DAY"
                                               << "isAllDay";
        // A digit has no upper case, so "2" is joined as it stands and "size" still gets its
        // capital.
        QTest::newRow("digit word") << "page_2_size"
                                    << "page2Size";
        // The underscores here are all at the edges, so there is one word and it stays unchanged.
        // The next row has no word at all and must also come back as it was.
        QTest::newRow("only edge underscores") << "_id_"
                                               << "_id_";
        QTest::newRow("underscores only") << "___"
                                          << "___";
        QTest::newRow("empty") << ""
                               << "";
        // Case changes cover letters outside ASCII: the first word lowers Ü to ü, and the second
        // keeps the capital Ä while its other letters are lowered.
        QTest::newRow("non-ASCII words") << QStringLiteral(u"ÜBER_ÄRGER") << QStringLiteral(u"überÄrger");
        // U+212A is not ASCII, but its lower-case form is the ASCII letter k. A key with a
        // non-ASCII character can thus convert to a plain ASCII field name, so a matcher may not
        // simply reject such keys.
        QTest::newRow("Kelvin sign lower-cases to k") << QStringLiteral(u"meeting_lin\u212A") << "meetingLink";
    }

    void keyConversion()
    {
        QFETCH(QString, key);
        QFETCH(QString, converted);
        QCOMPARE(BWAPI::convertFromSnakeCase(key), converted);
    }

    // The decoder matches plain ASCII keys without calling the general
    // conversion; the outcome must be the same as through it.
    void keyMatchingAgreesWithConversion_data()
    {
        QTest::addColumn<QByteArray>("key");
        const char* keys[] = {"meeting_link",  "Meeting_Link",  "meetingLink",        "MEETING__LINK",
                              "_meeting_link", "meeting_link_", "meeting_lin\\u212A", "meeting\\u005flink",
                              "meetinglink",   "MeetingLink"};
        for (const char* key : keys)
            QTest::newRow(key) << QByteArray(key);
    }

    void keyMatchingAgreesWithConversion()
    {
        // No expected column is needed: whether a key should match is worked out below from
        // convertFromSnakeCase(), so new spellings can be added to the list alone.
        QFETCH(QByteArray, key);
        // The key goes in as written, with any escapes intact. The id is always present, because
        // an event without one could be dropped and leave nothing to look at.
        const QByteArray body = "{\"events\":[{\"id\":\"e\",\"" + key + "\":\"L\"}]}";
        const BWAPI::CalendarEvents events = BWAPI::decodeReply<BWAPI::CalendarEvents>(body);
        // The event must survive whether or not the key matches, since an unknown key is ignored.
        // This also guards the access to element 0 further down.
        QCOMPARE(events.events->elements.size(), 1);
        // The key's text, read by an independent JSON reader.
        const QString keyText = QJsonDocument::fromJson("[\"" + key + "\"]").array().at(0).toString();
        // If the JSON reader could not parse the key, the text would be empty and would count as
        // not matching, which could hide a bad row.
        QVERIFY(!keyText.isEmpty());
        // For example, MEETING__LINK converts to meetingLink and should match, while _meeting_link
        // becomes _meetingLink and should not. meetinglink and MeetingLink have no underscore,
        // stay unchanged and should not match either.
        const bool matches = BWAPI::convertFromSnakeCase(keyText) == u"meetingLink";
        QCOMPARE(events.events->elements.at(0).meetingLink.has_value(), matches);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestAPIReplies)
#include "tst_api_replies.moc"
