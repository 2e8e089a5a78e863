/*
 * Checks the exact results of the mapping functions that turn service replies and profile names
 * into short texts, counts and paging decisions. Most tests come in pairs: a data slot fills a
 * table of named rows, and the slot of the same name runs once per row, passes the row to the
 * global function and compares the result. Rows about replies hold JSON that is decoded first, so
 * they cover decoding and mapping together. Time windows are fixed instants passed as arguments,
 * so no result depends on the clock. One test changes shared state, the default locale, and
 * restores it before comparing.
 */
#include "MappingTestSupport.h"

#include "Brindlewick/service/mapping/BWCaptureMapping.h"
#include "Brindlewick/service/mapping/BWCleanText.h"
#include "Brindlewick/service/mapping/BWDayLabel.h"
#include "Brindlewick/service/mapping/BWInboxMapping.h"
#include "Brindlewick/service/mapping/BWPrepMapping.h"
#include "Brindlewick/service/mapping/BWProfileMapping.h"

#include <QLocale>
#include <QTest>

using namespace MappingTest;
using namespace Qt::StringLiterals;
using platform::Instant;

namespace {

// A single character that is added on top of the limit, so a text cut at 10 can come out 11
// characters long.
const QString ellipsis = u"\u2026"_s;

// Joins count copies of piece; a count of zero or less gives an empty string. The length in QChars
// is count times that of piece, which for emoji is more than the number of visible characters.
QString repeated(const QString& piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Puts the whole summary into one string, so a single comparison covers both counts and the window
// start, and a failure shows all three.
QString describe(const BWInboxSummary& summary)
{
    // The qualified call is needed because the describe overloads in this unnamed namespace hide
    // the one from MappingTest in a plain name lookup.
    return u"%1 new, %2 need you, since %3"_s.arg(summary.newCount)
        .arg(summary.needsYouCount)
        .arg(MappingTest::describe(summary.since));
}

// Gives the count before the source, as in "3 Slack", and "none" when there is no result, so rows
// can state either outcome as plain text.
QString describe(const std::optional<BWOvernight>& overnight)
{
    return overnight ? u"%1 %2"_s.arg(overnight->count).arg(overnight->source) : u"none"_s;
}

// The inbox window used below: 08:00 in Berlin on 10 March 2026.
const QString since = u"2026-03-10T07:00:00Z"_s;

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each test with its table by
// the suffix _data. Renaming one slot of a pair without the other cuts the test off from its rows.
class TestMappingSummaries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanText_data()
    {
        // Columns must be declared before the first row. Values are streamed in this order with
        // exactly these types, and QFETCH looks them up by these names.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");

        QTest::newRow("absent") << absent << 200 << u""_s;
        QTest::newRow("empty") << u""_s << 200 << u""_s;
        QTest::newRow("links and spaces only")
            << u" https://a.example/x \t http://b.example/y?q=1 \n"_s << 200 << u""_s;
        QTest::newRow("one line, single spaces") << u"a\tb\n\nc  d\r\ne"_s << 200 << u"a b c d e"_s;
        QTest::newRow("Unicode white space") << u"a\u2003b\u00a0c\u2028d"_s << 200 << u"a b c d"_s;
        // The entity has to become a space before runs of white space are merged; in the other
        // order this text would keep several spaces between a and b.
        QTest::newRow("nbsp merges with its neighbours") << u"a &nbsp; &nbsp;b"_s << 200 << u"a b"_s;
        QTest::newRow("nbsp at the start is trimmed") << u"&nbsp;a"_s << 200 << u"a"_s;
        QTest::newRow("entities") << u"Tom &amp; Jerry &lt;3 &quot;hi&quot; &#39;x&apos; &gt;"_s << 200
                                  << u"Tom & Jerry <3 \"hi\" 'x' >"_s;
        // Decoding is a single pass: &amp;lt; turns into &lt; and stops there. A second pass would
        // turn it into a bare <.
        QTest::newRow("doubly escaped: decoded once") << u"&amp;lt;b&amp;gt;"_s << 200 << u"&lt;b&gt;"_s;
        QTest::newRow("entities are case-sensitive") << u"&AMP; &Lt;"_s << 200 << u"&AMP; &Lt;"_s;
        // The link runs to the next white space, so the comma attached to it goes too, and the
        // spaces on both sides merge into one.
        QTest::newRow("link up to the next space") << u"see https://x.example/a, then"_s << 200 << u"see then"_s;
        QTest::newRow("link scheme in capitals stays")
            << u"HTTPS://Example.com/x Http://y"_s << 200 << u"HTTPS://Example.com/x Http://y"_s;
        QTest::newRow("link ends at a Unicode space") << u"a https://x.example/p\u2003b"_s << 200 << u"a b"_s;

        // Cuts at limit 10; half the limit is 5.
        QTest::newRow("exactly the limit") << u"abcdefghij"_s << 10 << u"abcdefghij"_s;
        // The first ten characters hold no space, so the cut falls at 10, which here is also the
        // end of a word.
        QTest::newRow("space right after the cut") << u"abcdefghij klm"_s << 10 << u"abcdefghij"_s + ellipsis;
        QTest::newRow("last space at 4: cut in a word") << u"abcd efghijk"_s << 10 << u"abcd efghi"_s + ellipsis;
        // The space must lie beyond half the limit to be used. Position 5 is not greater than 5,
        // so ten characters are kept and the word is split.
        QTest::newRow("last space at 5: cut in a word") << u"abcde fghijk"_s << 10 << u"abcde fghi"_s + ellipsis;
        // Position 6 is greater than 5, so the text ends before that space and the started word
        // "ghi" is dropped.
        QTest::newRow("last space at 6: cut at it") << u"abcdef ghijk"_s << 10 << u"abcdef"_s + ellipsis;
        QTest::newRow("last space at 9: cut at it") << u"abcdefghi jk"_s << 10 << u"abcdefghi"_s + ellipsis;
        QTest::newRow("no space") << u"abcdefghijklmno"_s << 10 << u"abcdefghij"_s + ellipsis;
        // The raw text is longer than 9, but trimming and decoding leave "abc & def", exactly 9
        // characters, so nothing is cut and no ellipsis appears.
        QTest::newRow("length measured after cleaning") << u"  abc &amp; def\n\n  "_s << 9 << u"abc & def"_s;

        // Cuts at limit 200.
        QTest::newRow("200: space at 200")
            << repeated(u"x"_s, 200) + u" "_s + repeated(u"y"_s, 49) << 200 << repeated(u"x"_s, 200) + ellipsis;
        // Half of 200 is 100, and a space at exactly 100 is not beyond it. The result keeps 100 +
        // 1 + 99 = 200 characters before the ellipsis.
        QTest::newRow("200: last space at 100") << repeated(u"a"_s, 100) + u" "_s + repeated(u"b"_s, 149) << 200
                                                << repeated(u"a"_s, 100) + u" "_s + repeated(u"b"_s, 99) + ellipsis;
        QTest::newRow("200: last space at 101")
            << repeated(u"a"_s, 101) + u" "_s + repeated(u"b"_s, 148) << 200 << repeated(u"a"_s, 101) + ellipsis;

        // Characters as the reader sees them.
        const QString grin = u"\U0001F600"_s;
        // Three emoji joined by zero-width joiners: five code points and eight UTF-16 units, but
        // one character to the reader. A cut by QString length would break it apart.
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
        const QString thumb = u"\U0001F44D\U0001F3FD"_s;
        const QString eAcute = u"e\u0301"_s;
        QTest::newRow("emoji: whole") << repeated(grin, 6) << 5 << repeated(grin, 5) + ellipsis;
        QTest::newRow("emoji sequences count as one") << repeated(family, 3) << 3 << repeated(family, 3);
        QTest::newRow("emoji sequences cut whole") << repeated(family, 3) << 2 << repeated(family, 2) + ellipsis;
        QTest::newRow("skin tone stays with its emoji") << repeated(thumb, 4) << 3 << repeated(thumb, 3) + ellipsis;
        // Six regional indicators form three flags in pairs. Limit 2 must keep four code points;
        // counting code points instead would leave a single flag.
        QTest::newRow("flags") << u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9"_s << 2
                               << u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_s + ellipsis;
        QTest::newRow("combining accents count as one") << repeated(eAcute, 10) << 10 << repeated(eAcute, 10);
        QTest::newRow("combining accent kept at the cut")
            << u"abcdefghi"_s + eAcute + u"xyz"_s << 10 << u"abcdefghi"_s + eAcute + ellipsis;
        // The space is at character 6, beyond half of 10, so the cut falls there. In UTF-16 units
        // it would be at 12, outside the first ten, and the result would differ.
        QTest::newRow("space position counted in characters")
            << repeated(grin, 6) + u" abcdefgh"_s << 10 << repeated(grin, 6) + ellipsis;
    }

    void cleanText()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        // The leading :: is required, because inside the class the plain name finds the test slot,
        // which takes no arguments.
        QCOMPARE(::cleanText(optionalText(text), limit), expected);
    }

    void shortDayLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");

        // A fixed locale keeps month names and the order of day and month independent of the
        // machine that runs the test.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("absent") << absent << english << u"no date"_s;
        QTest::newRow("shorter than ten") << u"2026-3-4"_s << english << u"no date"_s;
        QTest::newRow("not three numbers") << u"2026/03/04"_s << english << u"no date"_s;
        QTest::newRow("date") << u"2026-03-04"_s << english << u"Mar 4"_s;
        // This instant is 07:30 UTC on 5 March. The label still says Mar 4, because the date is
        // taken from the text as written and never converted.
        QTest::newRow("timestamp: time and zone ignored") << u"2026-03-04T23:30:00-08:00"_s << english << u"Mar 4"_s;
        QTest::newRow("end of year") << u"2026-12-31"_s << english << u"Dec 31"_s;
        // The text has the right shape and three numbers, yet names no real day, so it is refused
        // rather than rolled over into March.
        QTest::newRow("30 February") << u"2026-02-30"_s << english << u"no date"_s;
        QTest::newRow("month 13") << u"2026-13-01"_s << english << u"no date"_s;
        QTest::newRow("day first in German")
            << u"2026-03-04"_s << QLocale(QLocale::German, QLocale::Germany) << u"4 M\u00e4rz"_s;
    }

    void shortDayLabel()
    {
        QFETCH(QString, text);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(::shortDayLabel(optionalText(text), locale), expected);
    }

    // Covers the call without a locale argument, which has to follow the application default.
    // British English puts the day first, unlike the American rows above.
    void shortDayLabelInTheApplicationLocale()
    {
        // A default-constructed QLocale is a copy of the current default, so it must be taken
        // before setDefault.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QString label = ::shortDayLabel(u"2026-03-04"_s);
        // Restored before the comparison, because QCOMPARE returns from the function on failure
        // and would leave the British locale in place for the tests that follow.
        QLocale::setDefault(previous);
        QCOMPARE(label, u"4 Mar"_s);
    }

    void prepSayFirst_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("line");
        // Rows must stream qint64 values explicitly. A bare 0 is an int, and Qt Test rejects a
        // value whose type differs from that of its column at run time.
        QTest::addColumn<qint64>("sourceCount");

        QTest::newRow("no prep") << json("{}") << u"none"_s << qint64(0);
        QTest::newRow("null prep") << json("{'prep':null}") << u"none"_s << qint64(0);
        // Attendees give neither a line nor a source; the count covers captures and tasks.
        QTest::newRow("empty prep") << json("{'prep':{'attendees':['a@example.com']}}") << u"none"_s << qint64(0);
        // Captures with no usable summary still count as sources: two captures and one task make
        // 3, although the line comes from the task alone.
        QTest::newRow("captures without summaries: the task title")
            << json("{'prep':{'related_captures':[{'summary':null},{'summary':''}],"
                    "'related_tasks':[{'title':'  Budget review \\n'}]}}")
            << u"Open item: Budget review"_s << qint64(3);
        // A summary is judged after cleaning. The first one cleans to nothing, so the second
        // supplies the line, and both are counted.
        QTest::newRow("a summary of only a link is passed over")
            << json("{'prep':{'related_captures':[{'summary':'https://x.example/y'},"
                    "{'summary':'Talk  about\\nQ3'}]}}")
            << u"Talk about Q3"_s << qint64(2);
        // Captures win whatever the order of the keys in the reply; the task is used only if no
        // capture yields text.
        QTest::newRow("a capture before a task")
            << json("{'prep':{'related_tasks':[{'title':'Task'}],'related_captures':[{'summary':'Capture'}]}}")
            << u"Capture"_s << qint64(2);
        // A title is judged before cleaning, unlike a summary. The link is not blank, so it is
        // chosen, and cleaning then leaves just the prefix; "Later" is never reached. All four
        // tasks count.
        QTest::newRow("blank titles passed over, a link title kept empty")
            << json("{'prep':{'related_tasks':[{'title':'   '},{'title':null},{'title':'https://only.example/x'},"
                    "{'title':'Later'}]}}")
            << u"Open item: "_s << qint64(4);
        // The number, the string and the null are dropped during decoding instead of failing the
        // reply, so one task remains and the count is 1.
        QTest::newRow("undecodable elements do not count")
            << json("{'prep':{'related_tasks':[{'title':'A'},5,'text'],'related_captures':[null]}}")
            << u"Open item: A"_s << qint64(1);
    }

    void prepSayFirst()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        QFETCH(qint64, sourceCount);
        const BWPrepLine result = ::prepSayFirst(BWAPI::decodeReply<BWAPI::MeetingPrepResponse>(reply).prep);
        QCOMPARE(orNone(result.line), line);
        QCOMPARE(result.sourceCount, sourceCount);
    }

    void prepLinesAreCut()
    {
        // Forty copies of five characters put a space at 4, 9, 14 and so on, up to 199. The
        // expected cuts at 139 and 119 both fall on such a space.
        const QString summary = repeated(u"abcd "_s, 40);
        BWAPI::MeetingPrepResponse::Prep prep;
        // The initialisers are positional, with the summary as the third field of a capture and
        // the title as the second field of a task below. Reordering those fields would silently
        // fill the wrong one.
        prep.relatedCaptures = BWLossyArray<BWAPI::MeetingPrepResponse::PrepCapture>{{{{}, {}, summary, {}}}};
        QCOMPARE(orNone(::prepSayFirst(prep).line), summary.left(139) + ellipsis);

        BWAPI::MeetingPrepResponse::Prep taskPrep;
        taskPrep.relatedTasks = BWLossyArray<BWAPI::MeetingPrepResponse::PrepTask>{{{{}, summary, {}, {}}}};
        // The prefix comes on top of the 119 characters kept from the title, and a task title is
        // cut shorter than a capture summary.
        QCOMPARE(orNone(::prepSayFirst(taskPrep).line), u"Open item: "_s + summary.left(119) + ellipsis);
    }

    void summarizeInbox()
    {
        // Each id names the case it stands for. An item is new if its date can be read and is not
        // before the window start; it needs the user if, in addition, placement is exactly "focus"
        // and is_read is explicitly false.
        const auto page = decode<BWAPI::InboxList>(
            "{'items':["
            "{'id':'before','received_at':'2026-03-10T06:59:59Z','placement':'focus','is_read':false},"
            "{'id':'at since','received_at':'2026-03-10T07:00:00Z'},"
            "{'id':'needs you','received_at':'2026-03-10T08:00:00+01:00','placement':'focus','is_read':false},"
            "{'id':'focus, read unknown','received_at':'2026-03-10T09:00:00Z','placement':'focus'},"
            "{'id':'focus, read','received_at':'2026-03-10T09:00:00Z','placement':'focus','is_read':true},"
            "{'id':'Focus','received_at':'2026-03-10T09:00:00Z','placement':'Focus','is_read':false},"
            "{'id':'other','received_at':'2026-03-10T09:00:00Z','placement':'other','is_read':false},"
            "{'id':'no date','placement':'focus','is_read':false},"
            "{'id':'bad date','received_at':'today','placement':'focus','is_read':false}]}");
        // Of nine items, one is too early and two have no readable date, which leaves 6. The item
        // that needs the user arrived at 08:00+01:00, which equals 07:00 UTC, so this also checks
        // that offsets are applied at the boundary.
        QCOMPARE(describe(::summarizeInbox(page.items->elements, at(since))),
                 u"6 new, 1 need you, since 2026-03-10T07:00:00Z"_s);

        // The slice holds just the item from one second before the window, so even an unread focus
        // item outside it adds to neither count.
        QCOMPARE(describe(::summarizeInbox(page.items->elements.mid(0, 1), at(since))),
                 u"0 new, 0 need you, since 2026-03-10T07:00:00Z"_s);
        QCOMPARE(describe(::summarizeInbox({}, at(since))), u"0 new, 0 need you, since 2026-03-10T07:00:00Z"_s);
    }

    void inboxPagesDone_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("done");

        const QByteArray inside = "{'id':'in','received_at':'2026-03-10T09:00:00Z'}";
        const QByteArray atStart = "{'id':'at','received_at':'2026-03-10T07:00:00Z'}";
        const QByteArray before = "{'id':'out','received_at':'2026-03-10T06:00:00Z'}";
        // Paging goes on only if has_more is true, a cursor is present and the last item is dated
        // inside the window. The rows below break one condition at a time.
        QTest::newRow("more, cursor, last inside")
            << "{'has_more':true,'next_cursor':'c','items':[" + inside + "]}" << false;
        QTest::newRow("empty cursor counts") << "{'has_more':true,'next_cursor':'','items':[" + inside + "]}" << false;
        // Only the last item decides. An earlier item before the window does not end paging, and
        // the start itself belongs to the window.
        QTest::newRow("last exactly at the window start")
            << "{'has_more':true,'next_cursor':'c','items':[" + before + "," + atStart + "]}" << false;
        QTest::newRow("no cursor") << "{'has_more':true,'items':[" + inside + "]}" << true;
        QTest::newRow("null cursor") << "{'has_more':true,'next_cursor':null,'items':[" + inside + "]}" << true;
        QTest::newRow("no more") << "{'has_more':false,'next_cursor':'c','items':[" + inside + "]}" << true;
        QTest::newRow("more unknown") << "{'next_cursor':'c','items':[" + inside + "]}" << true;
        // The explicit QByteArray matters where nothing is concatenated: a bare literal streamed
        // into a row is stored as a QString, which does not match the column.
        QTest::newRow("no items") << QByteArray("{'has_more':true,'next_cursor':'c','items':[]}") << true;
        QTest::newRow("items absent") << QByteArray("{'has_more':true,'next_cursor':'c'}") << true;
        QTest::newRow("last before the window")
            << "{'has_more':true,'next_cursor':'c','items':[" + inside + "," + before + "]}" << true;
        // With no date on the last item there is no proof that the page still lies inside the
        // window, so paging ends.
        QTest::newRow("last without a date")
            << "{'has_more':true,'next_cursor':'c','items':[" + inside + ",{'id':'x'}]}" << true;
    }

    void inboxPagesDone()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, done);
        // The rows use single quotes for legibility and become valid JSON here. Every apostrophe
        // is replaced, so a row value must not contain one.
        const auto list = BWAPI::decodeReply<BWAPI::InboxList>(page.replace('\'', '"'));
        QCOMPARE(::inboxPagesDone(list.items, list.hasMore, list.nextCursor, at(since)), done);
    }

    void overnightSourceLabel_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("expected");

        QTest::newRow("absent") << absent << u"Brindlewick"_s;
        QTest::newRow("empty") << u""_s << u"Brindlewick"_s;
        // Known platforms are matched without regard to case, and several of them share the
        // product's own label.
        QTest::newRow("WEB") << u"WEB"_s << u"Brindlewick"_s;
        QTest::newRow("agent") << u"agent"_s << u"Brindlewick"_s;
        QTest::newRow("mobile_android") << u"mobile_android"_s << u"Mobile"_s;
        QTest::newRow("GOOGLE_CHAT") << u"GOOGLE_CHAT"_s << u"Google Chat"_s;
        QTest::newRow("Teams") << u"Teams"_s << u"Teams"_s;
        QTest::newRow("hubspot") << u"hubspot"_s << u"HubSpot"_s;
        QTest::newRow("google_calendar") << u"google_calendar"_s << u"Calendar"_s;
        // An unknown name is split at underscores, and each word gets a capital first letter with
        // the rest in lower case. The rows below show that this also holds for all-capital and
        // accented input.
        QTest::newRow("other words") << u"field_notes_app"_s << u"Field Notes App"_s;
        QTest::newRow("other in capitals") << u"NOTION"_s << u"Notion"_s;
        QTest::newRow("other, accented") << u"\u00c9LAN_vital"_s << u"\u00c9lan Vital"_s;
    }

    void overnightSourceLabel()
    {
        QFETCH(QString, platform);
        QFETCH(QString, expected);
        QCOMPARE(::overnightSourceLabel(optionalText(platform)), expected);
    }

    void summarizeOvernight_data()
    {
        QTest::addColumn<QByteArray>("captures");
        QTest::addColumn<QString>("expected");

        // The window starts at 2026-03-09T17:00:00Z.
        const auto capture = [](const char* platform, const char* createdAt = "2026-03-10T06:00:00Z") {
            // The default creation time lies inside the window, so rows state a time only when it
            // is the point of the case.
            return QByteArray("{'id':'c','source_platform':'") + platform + "','created_at':'" + createdAt + "'}";
        };
        QTest::newRow("nothing") << QByteArray("[]") << u"none"_s;
        QTest::newRow("nothing inside the window") << "[" + capture("slack", "2026-03-09T16:59:59Z") + "]" << u"none"_s;
        QTest::newRow("product only") << "[" + capture("web") + "," + capture("manual") + "]" << u"2 Brindlewick"_s;
        // Captures are grouped by label, so three spellings of one platform add up to 3. The two
        // product captures are not added to that number.
        QTest::newRow("count of the leading source alone") << "[" + capture("slack") + "," + capture("web") + ","
                + capture("Slack") + "," + capture("manual") + "," + capture("SLACK")
                + "]" << u"3 Slack"_s;
        // Both sources have one capture. The label that sorts first wins, although its capture
        // comes second in the list.
        QTest::newRow("tie: label order") << "[" + capture("slack") + "," + capture("gmail") + "]" << u"1 Gmail"_s;
        // The product's own label is a fallback: one capture from elsewhere beats three from the
        // product.
        QTest::newRow("any other source before the product")
            << "[" + capture("web") + "," + capture("web") + "," + capture("web") + "," + capture("zoom") + "]"
            << u"1 Zoom"_s;
        QTest::newRow("exactly at the window start")
            << "[" + capture("otter", "2026-03-09T17:00:00Z") + "]" << u"1 Otter"_s;
        QTest::newRow("no platform is the product")
            << QByteArray("[{'id':'c','created_at':'2026-03-10T06:00:00Z'}]") << u"1 Brindlewick"_s;
        QTest::newRow("without a readable date: left out")
            << "[" + capture("slack", "yesterday") + ",{'id':'c','source_platform':'slack'}," + capture("gmail") + "]"
            << u"1 Gmail"_s;
    }

    void summarizeOvernight()
    {
        QFETCH(QByteArray, captures);
        QFETCH(QString, expected);
        QByteArray body = "{'data':" + captures + "}";
        const auto list = BWAPI::decodeReply<BWAPI::CaptureList>(body.replace('\'', '"'));
        // Reading data without a check is fine here because the body built above always contains
        // that key.
        QCOMPARE(describe(::summarizeOvernight(list.data->elements, at(u"2026-03-09T17:00:00Z"_s))), expected);
    }

    void capturePagesDone_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("done");

        // The window starts at 2026-03-09T17:00:00Z.
        const QByteArray inside = "{'id':'in','created_at':'2026-03-10T06:00:00Z'}";
        const QByteArray atStart = "{'id':'at','created_at':'2026-03-09T17:00:00Z'}";
        const QByteArray before = "{'id':'out','created_at':'2026-03-09T12:00:00Z'}";
        // Same rule as for the inbox but without a cursor: has_more must be true and the last
        // capture must not be before the window start.
        QTest::newRow("more, last inside") << "{'pagination':{'has_more':true},'data':[" + inside + "]}" << false;
        QTest::newRow("last exactly at the window start")
            << "{'pagination':{'has_more':true,'total':900},'data':[" + inside + "," + atStart + "]}" << false;
        QTest::newRow("no more") << "{'pagination':{'has_more':false},'data':[" + inside + "]}" << true;
        // A total of 900 does not stand in for has_more; without that flag the listing counts as
        // finished.
        QTest::newRow("more unknown") << "{'pagination':{'total':900},'data':[" + inside + "]}" << true;
        QTest::newRow("no pagination") << "{'data':[" + inside + "]}" << true;
        QTest::newRow("no captures") << QByteArray("{'pagination':{'has_more':true},'data':[]}") << true;
        QTest::newRow("captures absent") << QByteArray("{'pagination':{'has_more':true}}") << true;
        QTest::newRow("last before the window")
            << "{'pagination':{'has_more':true},'data':[" + inside + "," + before + "]}" << true;
        QTest::newRow("last without a date")
            << "{'pagination':{'has_more':true},'data':[" + inside + ",{'id':'x'}]}" << true;
    }

    void capturePagesDone()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, done);
        const auto list = BWAPI::decodeReply<BWAPI::CaptureList>(page.replace('\'', '"'));
        QCOMPARE(::capturePagesDone(list.data, list.pagination, at(u"2026-03-09T17:00:00Z"_s)), done);
    }

    void profileFirstName_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("expected");

        // The full name is preferred, and the display name is used only when the full name is
        // blank, absent or an e-mail address.
        QTest::newRow("full name") << u"Ada Lovelace"_s << u"Countess"_s << u"Ada"_s;
        // An address is never shortened to a name, so with no display name to fall back on the
        // result is empty.
        QTest::newRow("e-mail address, no display name") << u"ada@example.com"_s << absent << u"none"_s;
        QTest::newRow("e-mail address: the display name") << u"ada@example.com"_s << u"Ada L"_s << u"Ada"_s;
        QTest::newRow("blank full name") << u"   "_s << u" Grace Hopper"_s << u"Grace"_s;
        // Leading white space is skipped before the first word is taken; otherwise the tab would
        // produce an empty name.
        QTest::newRow("split at any white space") << u"\tAda\nLovelace "_s << absent << u"Ada"_s;
        QTest::newRow("split at a Unicode space") << u"Ada\u2003Lovelace"_s << absent << u"Ada"_s;
        QTest::newRow("case unchanged") << u"\u00c9MILE zola"_s << absent << u"\u00c9MILE"_s;
        QTest::newRow("both absent") << absent << absent << u"none"_s;
        QTest::newRow("both empty") << u""_s << u""_s << u"none"_s;
    }

    void profileFirstName()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, displayName);
        QFETCH(QString, expected);
        QCOMPARE(orNone(::profileFirstName(optionalText(fullName), optionalText(displayName))), expected);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMappingSummaries)
#include "tst_mapping_summaries.moc"
