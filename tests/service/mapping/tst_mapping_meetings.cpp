/*
 * Checks how calendar events from a service reply become a meeting plan, and how a join link and
 * its provider are found. Events are written as short JSON text, decoded, then passed to
 * mapMeetings with a fixed time and the Berlin calendar. The plan drops events that do not count,
 * takes the earliest of the rest as next and lists today's others as upcoming. The link tests
 * build events directly, and the provider tests start from a bare URL.
 */
#include "MappingTestSupport.h"

#include "Brindlewick/service/mapping/BWMeetingMapping.h"

#include <QStringList>
#include <QTest>

using namespace MappingTest;
using namespace Qt::StringLiterals;
using platform::Instant;

namespace {

// Wraps the list in a reply object and runs the service's own decoder, so the tests feed
// mapMeetings what a real reply would give it. The single quotes keep the literals readable, and
// json() readies them for the decoder. A reply without events yields an empty list.
QList<BWAPI::CalendarEvent> events(const QByteArray& list)
{
    const auto reply = BWAPI::decodeReply<BWAPI::CalendarEvents>(json("{'events':") + json(list.constData()) + "}");
    return reply.events ? reply.events->elements : QList<BWAPI::CalendarEvent>();
}

// Keeps the order of the list, so comparing the ids checks the sorting as well as the selection.
QStringList ids(const QList<BWMeeting>& meetings)
{
    QStringList result;
    for (const BWMeeting& meeting : meetings)
        result.append(meeting.id);
    return result;
}

// Prints the fully encoded form, so percent escapes and the lower-cased host are part of the
// comparison. A missing URL becomes "none", as for the other optional values here.
QString describe(const std::optional<QUrl>& url)
{
    return url ? url->toString(QUrl::FullyEncoded) : u"none"_s;
}

// Sets the link fields directly, without the decoder, because these rows are about text and not
// about JSON. optionalText() lets a row leave a field out by giving absent.
BWAPI::CalendarEvent eventWithLinks(const QString& meetingLink, const QString& location, const QString& description)
{
    BWAPI::CalendarEvent event;
    event.id = u"e"_s;
    event.meetingLink = optionalText(meetingLink);
    event.location = optionalText(location);
    event.description = optionalText(description);
    return event;
}

// 10:00 in Berlin on Tuesday 10 March 2026.
const QString tenOClock = u"2026-03-10T09:00:00Z"_s;

} // namespace

class TestMappingMeetings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows hold the fields of one event without its id and braces, which the test adds. Whether an
    // event stays depends on its flags, on a readable start, and on its end lying after now.
    void whichEventsStay_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<bool>("stays");

        // Seen at 10:00 in Berlin (09:00Z).
        QTest::newRow("plain") << QByteArray("'start_time':'2026-03-10T10:00:00Z'") << true;
        QTest::newRow("all-day") << QByteArray("'start_time':'2026-03-10T10:00:00Z','is_all_day':true") << false;
        QTest::newRow("not all-day") << QByteArray("'start_time':'2026-03-10T10:00:00Z','is_all_day':false") << true;
        QTest::newRow("cancelled") << QByteArray("'start_time':'2026-03-10T10:00:00Z','status':'cancelled'") << false;
        // Status is compared as written: "Cancelled" with a capital is not the known value, so the
        // event stays.
        QTest::newRow("Cancelled in capitals")
            << QByteArray("'start_time':'2026-03-10T10:00:00Z','status':'Cancelled'") << true;
        QTest::newRow("confirmed") << QByteArray("'start_time':'2026-03-10T10:00:00Z','status':'confirmed'") << true;
        QTest::newRow("declined") << QByteArray("'start_time':'2026-03-10T10:00:00Z','response_status':'declined'")
                                  << false;
        QTest::newRow("accepted") << QByteArray("'start_time':'2026-03-10T10:00:00Z','response_status':'accepted'")
                                  << true;
        // Without a readable start the event cannot be placed, so it goes. An unreadable end, in
        // contrast, is treated as if there were none.
        QTest::newRow("unreadable start") << QByteArray("'start_time':'tomorrow'") << false;
        // Read as UTC or as Berlin time, 11:00 would still lie ahead, so it is the missing zone
        // that removes this event.
        QTest::newRow("start without zone") << QByteArray("'start_time':'2026-03-10T11:00:00'") << false;
        QTest::newRow("no start") << QByteArray("'end_time':'2026-03-10T11:00:00Z'") << false;
        QTest::newRow("unreadable end") << QByteArray("'start_time':'2026-03-10T10:00:00Z','end_time':'later'") << true;
        // An event without an end counts as 30 minutes long: 09:40 runs until 10:10 and stays,
        // whereas 09:29 was over at 09:59.
        QTest::newRow("no end, started 09:40") << QByteArray("'start_time':'2026-03-10T08:40:00Z'") << true;
        QTest::newRow("no end, started 09:29") << QByteArray("'start_time':'2026-03-10T08:29:00Z'") << false;
        QTest::newRow("no end, started 09:30: over at 10:00")
            << QByteArray("'start_time':'2026-03-10T08:30:00Z'") << false;
        // The end itself is no longer part of the meeting, so one that ends exactly now is
        // dropped. One second more, in the next row, keeps it.
        QTest::newRow("ends at 10:00") << QByteArray(
            "'start_time':'2026-03-10T08:00:00Z','end_time':'2026-03-10T09:00:00Z'")
                                       << false;
        QTest::newRow("ends at 10:00:01")
            << QByteArray("'start_time':'2026-03-10T08:00:00Z','end_time':'2026-03-10T09:00:01Z'") << true;
        // An end before the start is neither repaired nor a reason to drop the event. The end is
        // compared with now as it stands: 10:00Z is after 09:00Z, so the event stays.
        QTest::newRow("end before start, both ahead")
            << QByteArray("'start_time':'2026-03-10T11:00:00Z','end_time':'2026-03-10T10:00:00Z'") << true;
        // The same rule the other way round: the end at 08:00Z has passed, so the event goes
        // although its start is still ahead.
        QTest::newRow("end before start, end past")
            << QByteArray("'start_time':'2026-03-10T11:00:00Z','end_time':'2026-03-10T08:00:00Z'") << false;
    }

    void whichEventsStay()
    {
        QFETCH(QByteArray, event);
        QFETCH(bool, stays);
        const BWMeetingPlan plan = mapMeetings(events("[{'id':'e'," + event + "}]"), at(tenOClock), berlin());
        QCOMPARE(plan.next.has_value(), stays);
        // A single event that stays becomes next, so upcoming is empty whatever the row expects.
        QVERIFY(plan.upcoming.isEmpty());
    }

    void meetingFields()
    {
        // The three events differ in what they lack: the first is complete, the second has a blank
        // title and an unreadable end, and the third has no title, no end and a location without a
        // link.
        const BWMeetingPlan plan =
            mapMeetings(events("[{'id':'m1','title':'  Design review \\n','start_time':'2026-03-10T11:00:00+01:00',"
                               "'end_time':'2026-03-10T11:30:00+01:00','meeting_link':'https://acme.zoom.us/j/123'},"
                               "{'id':'m2','start_time':'2026-03-10 12:00:00Z','end_time':'soon','title':'   '},"
                               "{'id':'m3','start_time':'2026-03-10T13:00:00Z','location':'Room 4'}]"),
                        at(tenOClock), berlin());
        // QVERIFY leaves the slot when it fails, so the dereference below is reached only with a
        // value present.
        QVERIFY(plan.next);
        const BWMeeting& first = *plan.next;
        QCOMPARE(first.id, u"m1"_s);
        // The spaces and the line break around the title are trimmed.
        QCOMPARE(first.title, u"Design review"_s);
        // The start carries +01:00, so 11:00 becomes 10:00Z.
        QCOMPARE(MappingTest::describe(first.startAt), u"2026-03-10T10:00:00Z"_s);
        QCOMPARE(MappingTest::describe(first.endAt), u"2026-03-10T10:30:00Z"_s);
        QCOMPARE(::describe(first.joinURL), u"https://acme.zoom.us/j/123"_s);
        QCOMPARE(orNone(first.provider), u"Zoom"_s);
        // Mapping a calendar event leaves both of these unset.
        QVERIFY(!first.sayFirst && !first.sourceCount);

        // The size is checked first because the indexing below relies on two elements.
        QCOMPARE(plan.upcoming.size(), 2);
        // The title of m2 is three spaces. After trimming nothing is left, so the fallback text is
        // used.
        QCOMPARE(plan.upcoming[0].title, u"Untitled event"_s);
        QVERIFY(!plan.upcoming[0].endAt);
        // "Room 4" holds no link, and without a link there is no provider either.
        QVERIFY(!plan.upcoming[1].joinURL && !plan.upcoming[1].provider);
    }

    // The next meeting may lie on any day, but upcoming stops at the end of the local day that
    // contains now. The ids are mostly local start times, which makes the expected lists easy to
    // read.
    void nextAndUpcoming_data()
    {
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("upcoming");

        // The reply is out of order, so the result shows the sorting. The meeting under way since
        // 09:30 comes first because it has not ended, and tomorrow's is in neither place.
        QTest::newRow("under way, later today, tomorrow")
            << QByteArray("[{'id':'tomorrow','start_time':'2026-03-11T08:00:00Z'},"
                          "{'id':'16:00','start_time':'2026-03-10T15:00:00Z'},"
                          "{'id':'09:30','start_time':'2026-03-10T08:30:00Z','end_time':'2026-03-10T09:30:00Z'},"
                          "{'id':'11:00','start_time':'2026-03-10T10:00:00Z'}]")
            << tenOClock << u"09:30"_s << QStringList{u"11:00"_s, u"16:00"_s};
        // With nothing left today, the first meeting of tomorrow is still offered as next.
        QTest::newRow("only tomorrow") << QByteArray("[{'id':'tomorrow','start_time':'2026-03-11T08:00:00Z'}]")
                                       << tenOClock << u"tomorrow"_s << QStringList{};
        QTest::newRow("nothing") << QByteArray("[]") << tenOClock << u"none"_s << QStringList{};
        QTest::newRow("nothing kept") << QByteArray(
            "[{'id':'x','start_time':'2026-03-10T10:00:00Z','status':'cancelled'}]")
                                      << tenOClock << u"none"_s << QStringList{};
        // The ids are not in alphabetical order on purpose: equal starts must keep the order of
        // the reply, so the sort has to be stable and must not fall back on the id.
        QTest::newRow("same start keeps reply order") << QByteArray("[{'id':'b','start_time':'2026-03-10T10:00:00Z'},"
                                                                    "{'id':'a','start_time':'2026-03-10T10:00:00Z'},"
                                                                    "{'id':'c','start_time':'2026-03-10T10:00:00Z'}]")
                                                      << tenOClock << u"b"_s << QStringList{u"a"_s, u"c"_s};
        // 22:59Z is 23:59 in Berlin and 23:00Z is midnight, so the limit lies between them and
        // midnight itself belongs to tomorrow.
        QTest::newRow("last minute of today and first of tomorrow")
            << QByteArray("[{'id':'now','start_time':'2026-03-10T09:00:00Z'},"
                          "{'id':'23:59','start_time':'2026-03-10T22:59:00Z'},"
                          "{'id':'00:00','start_time':'2026-03-10T23:00:00Z'}]")
            << tenOClock << u"now"_s << QStringList{u"23:59"_s};
        // The day of the autumn change has 25 hours: 23:30 is still today.
        QTest::newRow("autumn change day") << QByteArray("[{'id':'10:30','start_time':'2026-10-25T09:30:00Z'},"
                                                         "{'id':'23:30','start_time':'2026-10-25T22:30:00Z'},"
                                                         "{'id':'00:30','start_time':'2026-10-25T23:30:00Z'}]")
                                           << u"2026-10-25T09:00:00Z"_s << u"10:30"_s << QStringList{u"23:30"_s};
        // The day of the spring change has 23 hours: 00:30 is already tomorrow.
        QTest::newRow("spring change day") << QByteArray("[{'id':'10:30','start_time':'2026-03-29T08:30:00Z'},"
                                                         "{'id':'23:30','start_time':'2026-03-29T21:30:00Z'},"
                                                         "{'id':'00:30','start_time':'2026-03-29T22:30:00Z'}]")
                                           << u"2026-03-29T08:00:00Z"_s << u"10:30"_s << QStringList{u"23:30"_s};
    }

    void nextAndUpcoming()
    {
        QFETCH(QByteArray, events);
        QFETCH(QString, now);
        QFETCH(QString, next);
        QFETCH(QStringList, upcoming);
        // The fetched variable hides the helper of the same name, hence the leading ::. On the
        // autumn change day, 24 hours counted from midnight at 22:00Z would end at 22:00Z and lose
        // the 23:30 meeting.
        const BWMeetingPlan plan = mapMeetings(::events(events), at(now), berlin());
        QCOMPARE(plan.next ? plan.next->id : u"none"_s, next);
        QCOMPARE(ids(plan.upcoming), upcoming);
    }

    // The meeting link is tried first, then the location, then the description. The link field may
    // hold any http or https URL that has a host, while the two texts are searched for https links
    // of known meeting services.
    void meetingJoinURL_data()
    {
        QTest::addColumn<QString>("meetingLink");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");

        const QString zoomInDescription = u"Join (https://us02web.zoom.us/j/123?pwd=x) today"_s;
        QTest::newRow("meeting link with spaces around") << u"  https://meet.google.com/abc-defg-hij\t"_s << absent
                                                         << absent << u"https://meet.google.com/abc-defg-hij"_s;
        QTest::newRow("plain http meeting link")
            << u"http://intranet.example/room/4"_s << absent << absent << u"http://intranet.example/room/4"_s;
        QTest::newRow("meeting link wins over the texts")
            << u"https://example.com/call"_s << u"https://zoom.us/j/1"_s << absent << u"https://example.com/call"_s;
        // A link field that holds no usable URL does not end the search; the texts are still
        // looked at.
        QTest::newRow("telephone number: search the texts")
            << u"+1 555 0100"_s << u"Room 4"_s << zoomInDescription << u"https://us02web.zoom.us/j/123?pwd=x"_s;
        QTest::newRow("tel link: search the texts")
            << u"tel:+15550100"_s << absent << zoomInDescription << u"https://us02web.zoom.us/j/123?pwd=x"_s;
        // The whole scheme must match. A test for a leading "http" would accept both this row and
        // the next.
        QTest::newRow("scheme that only starts with http") << u"httpx://zoom.us/j/1"_s << absent << absent << u"none"_s;
        QTest::newRow("http+unix scheme") << u"http+unix://zoom.us/j/1"_s << absent << absent << u"none"_s;
        QTest::newRow("script link") << u"javascript:alert(1)"_s << absent << absent << u"none"_s;
        // The scheme is judged on the text as written. QUrl lower-cases schemes while parsing, so
        // a test on the parsed URL would let this one pass.
        QTest::newRow("scheme in capitals, as written")
            << u"HTTPS://example.com/call"_s << absent << absent << u"none"_s;
        // The scheme is right but there is nothing to connect to, so a host is required as well.
        QTest::newRow("no host") << u"https://"_s << absent << absent << u"none"_s;
        QTest::newRow("space inside: not a URL") << u"https://zoom.us/j/1 2"_s << absent << absent << u"none"_s;
        // The match has to stop before the closing parenthesis, or that would become part of the
        // password value.
        QTest::newRow("link in parentheses")
            << absent << u"Room 4"_s << zoomInDescription << u"https://us02web.zoom.us/j/123?pwd=x"_s;
        // The angle brackets are left out of the match. The escape %3a comes back as %3A, so the
        // result is the same URL but not the same characters.
        QTest::newRow("link in angle brackets")
            << absent << u"<https://teams.microsoft.com/l/meetup-join/19%3ameeting>"_s << absent
            << u"https://teams.microsoft.com/l/meetup-join/19%3Ameeting"_s;
        QTest::newRow("link in quotes") << absent << u"href=\"https://acme.webex.com/meet/pat\""_s << absent
                                        << u"https://acme.webex.com/meet/pat"_s;
        QTest::newRow("Teams personal link") << absent << absent << u"see https://teams.live.com/meet/9312 now"_s
                                             << u"https://teams.live.com/meet/9312"_s;
        // The host alone is not enough in a text: a Zoom link counts when its path starts with j,
        // my or w.
        QTest::newRow("Zoom path other than j, my, w") << absent << u"https://zoom.us/s/123"_s << absent << u"none"_s;
        QTest::newRow("Zoom personal room")
            << absent << u"https://zoom.us/my/pat"_s << absent << u"https://zoom.us/my/pat"_s;
        // Plain http is accepted in the link field but not in a text.
        QTest::newRow("plain http link in a text") << absent << u"http://zoom.us/j/1"_s << absent << u"none"_s;
        // The search ignores case, unlike the check of the link field. The scheme and host come
        // back in lower case, while the path keeps its capital J because paths are case-sensitive.
        QTest::newRow("link in capitals")
            << absent << absent << u"HTTPS://ZOOM.US/J/123"_s << u"https://zoom.us/J/123"_s;
        QTest::newRow("location before description")
            << absent << u"https://meet.google.com/loc"_s << u"https://meet.google.com/desc"_s
            << u"https://meet.google.com/loc"_s;
        // %zz is not a valid percent escape, so the match does not parse as a URL. The search then
        // goes on with the next text.
        QTest::newRow("unusable match in location: description")
            << absent << u"https://zoom.us/j/1%zz"_s << u"https://meet.google.com/desc"_s
            << u"https://meet.google.com/desc"_s;
        // A second link in the same text is not tried after the first one fails to parse. With no
        // description to turn to, nothing is found.
        QTest::newRow("only the first match of a text")
            << absent << u"https://zoom.us/j/1%zz or https://zoom.us/j/2"_s << absent << u"none"_s;
        // The service's address may stand anywhere inside the link, here in the query. The whole
        // redirect is returned, not the address within it.
        QTest::newRow("marker in a redirect")
            << absent << u"https://www.google.com/url?q=https://meet.google.com/abc"_s << absent
            << u"https://www.google.com/url?q=https://meet.google.com/abc"_s;
        QTest::newRow("no link anywhere") << absent << u"Room 4"_s << u"Bring snacks"_s << u"none"_s;
        QTest::newRow("nothing") << absent << absent << absent << u"none"_s;
    }

    void meetingJoinURL()
    {
        QFETCH(QString, meetingLink);
        QFETCH(QString, location);
        QFETCH(QString, description);
        QFETCH(QString, expected);
        QCOMPARE(describe(::meetingJoinURL(eventWithLinks(meetingLink, location, description))), expected);
    }

    // The provider depends on the host alone. Zoom, Teams for work and Webex match subdomains as
    // well, whereas Google Meet matches its exact host.
    void meetingProvider_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zoom.us") << u"https://zoom.us/j/1"_s << u"Zoom"_s;
        QTest::newRow("company subdomain of zoom.us") << u"https://acme.zoom.us/j/1"_s << u"Zoom"_s;
        QTest::newRow("host in capitals") << u"https://ACME.Zoom.US/j/1"_s << u"Zoom"_s;
        // The host ends in the letters "zoom.us" but without a dot before them. A subdomain match
        // must include that dot.
        QTest::newRow("notzoom.us") << u"https://notzoom.us/j/1"_s << u"none"_s;
        // Here the name stands at the front of another domain, so searching for it anywhere in the
        // host would be wrong.
        QTest::newRow("zoom.us inside another host") << u"https://zoom.us.example.com/j/1"_s << u"none"_s;
        QTest::newRow("Google Meet") << u"https://meet.google.com/abc"_s << u"Google Meet"_s;
        // A real subdomain, yet refused: this service has no subdomain rule, unlike Zoom above.
        QTest::newRow("subdomain of the Google Meet host") << u"https://x.meet.google.com/abc"_s << u"none"_s;
        QTest::newRow("ends like the Google Meet host") << u"https://xmeet.google.com/abc"_s << u"none"_s;
        QTest::newRow("Teams work") << u"https://teams.microsoft.com/l/meetup-join/x"_s << u"Teams"_s;
        QTest::newRow("Teams work subdomain") << u"https://gov.teams.microsoft.com/l/meetup-join/x"_s << u"Teams"_s;
        QTest::newRow("Teams personal") << u"https://teams.live.com/meet/1"_s << u"Teams"_s;
        QTest::newRow("ends like Teams personal") << u"https://evilteams.live.com/meet/1"_s << u"none"_s;
        QTest::newRow("Webex subdomain") << u"https://acme.webex.com/meet/pat"_s << u"Webex"_s;
        QTest::newRow("ends like Webex") << u"https://mywebex.com/meet/pat"_s << u"none"_s;
        QTest::newRow("other host") << u"https://example.com/call"_s << u"none"_s;
        // In a mailto URL the address is the path, so the host is empty and the "zoom.us" in it
        // does not count.
        QTest::newRow("no host") << u"mailto:pat@zoom.us"_s << u"none"_s;
    }

    void meetingProvider()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(orNone(::meetingProvider(QUrl(url))), expected);
        // Does not depend on the row: no URL means no provider, which is what meetings without a
        // link rely on.
        QCOMPARE(orNone(::meetingProvider(std::nullopt)), u"none"_s);
    }
};

// As a console test it needs no display. The include that follows brings in the meta-object code
// through which Qt finds the slots by name.
QTEST_GUILESS_MAIN(TestMappingMeetings)
#include "tst_mapping_meetings.moc"
