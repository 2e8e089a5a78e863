/*
 * Exercises the functions that turn decoded dashboard and completed-task replies into task lists,
 * source badges, due instants and overdue counts. A slot ending in _data fills a table, and Qt
 * runs the slot of the same name without that ending once per row. Results are flattened first, by
 * digest() into one text per task or by ids() into the sequence of ids, so a single comparison
 * covers the fields or the order. The current instant, the day and the Berlin zone are passed in
 * as arguments, and the slots share no state, so they can run in any order.
 */
#include "MappingTestSupport.h"

#include "Brindlewick/service/mapping/BWDates.h"
#include "Brindlewick/service/mapping/BWTaskMapping.h"

#include <QStringList>
#include <QTest>

using namespace MappingTest;
using namespace Qt::StringLiterals;
using platform::Instant;

namespace {

// One line per task: id, title, project, due, estimate, badge, done.
QString digest(const BWTask& task)
{
    // The multi-argument arg() fills the markers in one pass, so a title that itself contains %1
    // is not substituted again. The estimate is tested for presence, not for value: a stored 0
    // would print as 0, which lets the rows below tell a dropped estimate from a kept one.
    return u"%1|%2|%3|%4|%5|%6|%7"_s.arg(task.id, task.title, orNone(task.projectName), describe(task.dueAt),
                                         task.estimateMinutes ? QString::number(*task.estimateMinutes) : u"none"_s,
                                         orNone(task.sourceLabel), task.isCompleted ? u"done"_s : u"open"_s);
}

// Keeps the order and any duplicates, so comparing with an expected list checks sorting and
// deduplication as well as membership.
QStringList ids(const QList<BWTask>& tasks)
{
    QStringList result;
    for (const BWTask& task : tasks)
        result.append(task.id);
    return result;
}

} // namespace

class TestMappingTasks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourceBadge_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");

        // The columns hold plain strings, so absent is a marker that optionalText() tells apart
        // from an empty text.
        QTest::newRow("absent") << absent << u"none"_s;
        QTest::newRow("empty") << u""_s << u"none"_s;
        // These three sources yield no badge at all, although an unrecognised source does.
        // Matching ignores case, or Mobile_iOS would come out as an upper-cased badge of its own.
        QTest::newRow("web") << u"web"_s << u"none"_s;
        QTest::newRow("Mobile_iOS in capitals") << u"Mobile_iOS"_s << u"none"_s;
        QTest::newRow("voice") << u"voice"_s << u"none"_s;
        QTest::newRow("gMaIl") << u"gMaIl"_s << u"EMAIL"_s;
        QTest::newRow("outlook") << u"outlook"_s << u"EMAIL"_s;
        QTest::newRow("Calendar") << u"Calendar"_s << u"CALENDAR"_s;
        QTest::newRow("google_calendar") << u"google_calendar"_s << u"CALENDAR"_s;
        QTest::newRow("google_chat") << u"google_chat"_s << u"CHAT"_s;
        QTest::newRow("MS_Teams") << u"MS_Teams"_s << u"TEAMS"_s;
        // A source outside the known groups becomes its own badge, with underscores turned into
        // spaces and letters into capitals: field_notes gives FIELD NOTES.
        QTest::newRow("other, with underscores") << u"field_notes"_s << u"FIELD NOTES"_s;
        QTest::newRow("other") << u"Notion"_s << u"NOTION"_s;
    }

    void sourceBadge()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // The leading :: is required. Inside the class the plain name finds this slot, which takes
        // no arguments and hides the function under test.
        QCOMPARE(orNone(::sourceBadge(optionalText(source))), expected);
    }

    void taskDueAt_data()
    {
        QTest::addColumn<QString>("dueDate");
        QTest::addColumn<QString>("dueTime");
        QTest::addColumn<QString>("expected");

        // Berlin.
        QTest::newRow("hours and minutes") << u"2025-03-04"_s << u"14:05"_s << u"2025-03-04T13:05:00Z"_s;
        // Berlin is one hour ahead of UTC on this date, so 9:30:15 becomes 08:30:15Z. An hour of
        // one digit is accepted.
        QTest::newRow("with seconds") << u"2025-03-04"_s << u"9:30:15"_s << u"2025-03-04T08:30:15Z"_s;
        QTest::newRow("fourth number ignored") << u"2025-03-04"_s << u"14:05:07:99"_s << u"2025-03-04T13:05:07Z"_s;
        // Unreadable pieces are dropped before positions are given out: 14:xx:05 leaves 14 and 5,
        // so the 5 is read as minutes and the result is 14:05:00, not 14:00:05.
        QTest::newRow("unreadable piece skipped") << u"2025-03-04"_s << u"14:xx:05"_s << u"2025-03-04T13:05:00Z"_s;
        QTest::newRow("empty pieces dropped") << u"2025-03-04"_s << u"::14::05"_s << u"2025-03-04T13:05:00Z"_s;
        QTest::newRow("date from a timestamp") << u"2025-03-04T00:00:00Z"_s << u"14:05"_s << u"2025-03-04T13:05:00Z"_s;
        // An hour alone is not enough; at least an hour and a minute must be left.
        QTest::newRow("hour only") << u"2025-03-04"_s << u"9"_s << u"none"_s;
        // The piece "30 am" is not a number, which leaves a lone hour as in the row before.
        QTest::newRow("with am") << u"2025-03-04"_s << u"09:30 am"_s << u"none"_s;
        // Date and time are both needed. If either is absent, empty or unreadable there is no due
        // instant, and no midnight is filled in.
        QTest::newRow("no due time") << u"2025-03-04"_s << absent << u"none"_s;
        QTest::newRow("empty due time") << u"2025-03-04"_s << u""_s << u"none"_s;
        QTest::newRow("no due date") << absent << u"14:05"_s << u"none"_s;
        QTest::newRow("unreadable due date") << u"04.03.2025"_s << u"14:05"_s << u"none"_s;
        // An hour out of range gives no instant; it does not roll over to 01:00 on the next day.
        QTest::newRow("hour 25") << u"2025-03-04"_s << u"25:00"_s << u"none"_s;
        // Clocks jump from 02:00 to 03:00 at 01:00Z, so 02:30 does not exist. The result is the
        // first instant after the gap, 03:00 local time, and not 03:30.
        QTest::newRow("skipped by the spring change") << u"2026-03-29"_s << u"02:30"_s << u"2026-03-29T01:00:00Z"_s;
        // 02:30 occurs twice that night, at 00:30Z in summer time and at 01:30Z in winter time.
        // The earlier one is taken.
        QTest::newRow("repeated by the autumn change") << u"2026-10-25"_s << u"02:30"_s << u"2026-10-25T00:30:00Z"_s;
        // Only what the snapshot file can hold: years 0000 to 9999 in UTC.
        QTest::newRow("first hour of year 0000 in Berlin is in year -1 UTC")
            << u"0000-01-01"_s << u"00:30"_s << u"none"_s;
        // Berlin kept local mean time then: 0:53:28 ahead of UTC.
        QTest::newRow("year 0000 in UTC") << u"0000-01-01"_s << u"01:30"_s << u"0000-01-01T00:36:32Z"_s;
        QTest::newRow("last hour of 9999") << u"9999-12-31"_s << u"23:30"_s << u"9999-12-31T22:30:00Z"_s;
        // The text is ten characters long, just like a well-formed date, so a check of the length
        // alone would let it through.
        QTest::newRow("five-digit year") << u"99999-1-01"_s << u"10:00"_s << u"none"_s;
    }

    void taskDueAt()
    {
        QFETCH(QString, dueDate);
        QFETCH(QString, dueTime);
        QFETCH(QString, expected);
        QCOMPARE(describe(::taskDueAt(optionalText(dueDate), optionalText(dueTime), berlin())), expected);
    }

    void makeTask_data()
    {
        QTest::addColumn<QByteArray>("task");
        QTest::addColumn<QString>("expected");

        QTest::newRow("every field") << json(
            "{'id':'t1','title':'Draft plan','due_date':'2025-03-04','due_time':'14:05','status':'open',"
            "'project_id':'p1','estimated_duration_minutes':25,'source':'gmail'}")
                                     << u"t1|Draft plan|Launch|2025-03-04T13:05:00Z|25|EMAIL|open"_s;
        // The doubled backslash leaves an escape for the JSON parser, so the title holds a real
        // newline once decoded. Trimming has to remove that as well as the spaces.
        QTest::newRow("title trimmed") << json("{'id':'t','title':'  Draft plan\\n'}")
                                       << u"t|Draft plan|none|none|none|none|open"_s;
        QTest::newRow("no title") << json("{'id':'t'}") << u"t|Untitled task|none|none|none|none|open"_s;
        // Trimming leaves nothing here, so the fallback title must be chosen after trimming, not
        // only when the field is missing.
        QTest::newRow("blank title") << json("{'id':'t','title':' \\t\\n '}")
                                     << u"t|Untitled task|none|none|none|none|open"_s;
        QTest::newRow("due date without time")
            << json("{'id':'t','title':'x','due_date':'2025-03-04'}") << u"t|x|none|none|none|none|open"_s;
        // Zero and negative estimates count as no estimate, while the task itself is kept.
        QTest::newRow("estimate 0") << json("{'id':'t','title':'x','estimated_duration_minutes':0}")
                                    << u"t|x|none|none|none|none|open"_s;
        QTest::newRow("estimate -5") << json("{'id':'t','title':'x','estimated_duration_minutes':-5}")
                                     << u"t|x|none|none|none|none|open"_s;
        // A number sent as text is accepted. Text that is not a number, as in the next row, costs
        // the task its estimate and nothing else.
        QTest::newRow("estimate as text")
            << json("{'id':'t','title':'x','estimated_duration_minutes':'40'}") << u"t|x|none|none|40|none|open"_s;
        QTest::newRow("unreadable estimate")
            << json("{'id':'t','title':'x','estimated_duration_minutes':'soon'}") << u"t|x|none|none|none|none|open"_s;
        // The facets in makeTask() list p2 without a name and do not list p9. Both give no project
        // name, and the id is not shown in its place.
        QTest::newRow("project without a name")
            << json("{'id':'t','title':'x','project_id':'p2'}") << u"t|x|none|none|none|none|open"_s;
        QTest::newRow("unknown project") << json("{'id':'t','title':'x','project_id':'p9'}")
                                         << u"t|x|none|none|none|none|open"_s;
        QTest::newRow("later facet replaces the name")
            << json("{'id':'t','title':'x','project_id':'p3'}") << u"t|x|Home (new)|none|none|none|open"_s;
        // On its own, gmail would give EMAIL. Getting none shows that the capture platform is not
        // consulted once a source is present, even one without a badge.
        QTest::newRow("own source hides the capture platform")
            << json("{'id':'t','title':'x','source':'mobile_ios','source_capture_platform':'gmail'}")
            << u"t|x|none|none|none|none|open"_s;
        // The fallback depends on the source being absent, not on its being blank, so an empty
        // text still blocks it.
        QTest::newRow("empty source hides the capture platform")
            << json("{'id':'t','title':'x','source':'','source_capture_platform':'gmail'}")
            << u"t|x|none|none|none|none|open"_s;
        QTest::newRow("capture platform voice")
            << json("{'id':'t','title':'x','source_capture_platform':'voice'}") << u"t|x|none|none|none|none|open"_s;
        QTest::newRow("capture platform ms_teams")
            << json("{'id':'t','title':'x','source_capture_platform':'ms_teams'}")
            << u"t|x|none|none|none|TEAMS|open"_s;
        QTest::newRow("completed") << json("{'id':'t','title':'x','status':'completed'}")
                                   << u"t|x|none|none|none|none|done"_s;
        // The status is compared with its case, unlike the source, so this task stays open.
        QTest::newRow("Completed in capitals")
            << json("{'id':'t','title':'x','status':'Completed'}") << u"t|x|none|none|none|none|open"_s;
    }

    // Through mapTasks, so that the project names come from real facets.
    void makeTask()
    {
        QFETCH(QByteArray, task);
        QFETCH(QString, expected);
        // The row's task is spliced between two fragments that become valid JSON only when joined.
        // The project p3 appears twice, so that the later name can be seen to win.
        const QByteArray body = json("{'today':[") + task
            + json("],'facets':{'projects':[{'id':'p1','name':'Launch'},{'id':'p2'},{'id':'p3','name':'Home'},"
                   "{'id':'p3','name':'Home (new)'},{'id':'p4','name':'Other'}]}}");
        const auto page = BWAPI::decodeReply<BWAPI::DashboardPage>(body);
        const QList<BWTask> tasks =
            mapTasks(page, std::nullopt, u"2025-03-04"_s, at(u"2025-03-04T09:00:00Z"_s), berlin());
        // Must come before first(): a failed comparison leaves the slot, so first() is not called
        // on an empty list.
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(digest(tasks.first()), expected);
    }

    void timedTasksFirstThenReplyOrder()
    {
        const auto page = decode<BWAPI::DashboardPage>(
            "{'today':[{'id':'A'},{'id':'B','due_date':'2025-03-04','due_time':'15:00'},"
            "{'id':'C','due_date':'2025-03-04','due_time':'09:00'},{'id':'D','due_date':'2025-03-04'},"
            "{'id':'E','due_date':'2025-03-04','due_time':'9:00:00'},{'id':'F'}]}");
        const QList<BWTask> tasks =
            mapTasks(page, std::nullopt, u"2025-03-04"_s, at(u"2025-03-04T09:00:00Z"_s), berlin());
        // C and E are due at the same instant, 08:00Z, and keep their reply order; B follows at
        // 14:00Z. D has a date but no time, so it stays among the untimed tasks between A and F.
        QCOMPARE(ids(tasks), (QStringList{u"C"_s, u"E"_s, u"B"_s, u"A"_s, u"D"_s, u"F"_s}));
    }

    void completedTodayAppended()
    {
        const auto page = decode<BWAPI::DashboardPage>(
            "{'today':[{'id':'A','title':'Listed'},{'id':'B','due_date':'2025-03-04','due_time':'15:00'}],"
            "'facets':{'projects':[{'id':'p1','name':'Launch'}]}}");
        // Berlin, 12:00 on 4 March 2025; the day starts at 2025-03-03T23:00:00Z.
        const auto completed = decode<BWAPI::CompletedTasks>(
            "{'tasks':["
            "{'id':'X','title':'Sent','due_date':'2025-03-04','completed_at':'2025-03-04T06:00:00Z',"
            "'status':'completed','project_id':'p1'},"
            "{'id':'Y','due_date':'2025-03-04','completed_at':'2025-03-03T21:00:00Z','status':'completed'},"
            "{'id':'Z','due_date':'2025-03-03','completed_at':'2025-03-04T06:00:00Z','status':'completed'},"
            "{'id':'A','due_date':'2025-03-04','completed_at':'2025-03-04T06:00:00Z','status':'completed'},"
            "{'id':'W','due_date':'2025-03-04','completed_at':'this morning','status':'completed'},"
            "{'id':'T','completed_at':'2025-03-04T06:00:00Z','status':'completed'},"
            "{'id':'V','due_date':'2025-03-04','completed_at':'2025-03-03T23:00:00Z','status':'completed'},"
            "{'id':'U','due_date':'2025-03-04T10:00:00Z','due_time':'08:00','completed_at':'2025-03-04 09:00:00Z',"
            "'status':'reopened'},"
            "{'title':'no id, dropped by the reply decoder'}"
            "],'total':9}");
        const QList<BWTask> tasks = mapTasks(page, completed, u"2025-03-04"_s, at(u"2025-03-04T11:00:00Z"_s), berlin());
        // X, V and U pass, V because the start of the day itself counts. Y was completed before
        // that start, Z is due a day earlier, A is already listed, W has no readable completion
        // time and T has no due date. The additions keep their reply order and are not sorted in:
        // U is due at 07:00Z, before B at 14:00Z, yet comes last.
        QCOMPARE(ids(tasks), (QStringList{u"B"_s, u"A"_s, u"X"_s, u"V"_s, u"U"_s}));
        // The project name comes from the facets of the dashboard page, since the completed reply
        // carries none.
        QCOMPARE(digest(tasks[2]), u"X|Sent|Launch|none|none|none|done"_s);
        // A completed task keeps its own status and due time.
        QCOMPARE(digest(tasks[4]), u"U|Untitled task|none|2025-03-04T07:00:00Z|none|none|open"_s);
    }

    void completedTodayOnTheAutumnChangeDay()
    {
        // 25 October 2026 starts at 2026-10-24T22:00:00Z in Berlin; 23:30 the
        // evening before is yesterday, 00:30 is today.
        const auto completed = decode<BWAPI::CompletedTasks>(
            "{'tasks':["
            "{'id':'yesterday','due_date':'2026-10-25','completed_at':'2026-10-24T21:30:00Z'},"
            "{'id':'today','due_date':'2026-10-25','completed_at':'2026-10-24T22:30:00Z'}]}");
        // By now Berlin is back to one hour ahead of UTC, while its day began two hours ahead.
        // Applying the present offset to midnight would start the day at 23:00Z and wrongly drop
        // the task completed at 22:30Z.
        const Instant now = at(u"2026-10-25T20:00:00Z"_s);
        const QString key = dayKey(now, berlin());
        QCOMPARE(key, u"2026-10-25"_s);
        QCOMPARE(ids(mapTasks(BWAPI::DashboardPage{}, completed, key, now, berlin())), QStringList{u"today"_s});
    }

    void noCompletedReply()
    {
        const auto page = decode<BWAPI::DashboardPage>("{'today':[{'id':'A'}]}");
        QCOMPARE(ids(mapTasks(page, std::nullopt, u"2025-03-04"_s, at(u"2025-03-04T11:00:00Z"_s), berlin())),
                 QStringList{u"A"_s});
        // Two empty replies give an empty list, not a failure.
        QCOMPARE(ids(mapTasks(BWAPI::DashboardPage{}, BWAPI::CompletedTasks{}, u"2025-03-04"_s,
                              at(u"2025-03-04T11:00:00Z"_s), berlin())),
                 QStringList{});
    }

    void overdueCount_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<qint64>("expected");

        // Five entries, so that a count taken from the list cannot be mistaken for the 3 or 0
        // given by counts.
        const QByteArray fiveListed = "[{'id':'1'},{'id':'2'},{'id':'3'},{'id':'4'},{'id':'5'}]";
        QTest::newRow("counts as a numeric text before totals")
            << json("{'counts':{'overdue':'3'},'totals':{'overdue':5}}") << qint64(3);
        QTest::newRow("counts before the list")
            << json("{'counts':{'overdue':3},'overdue':" + fiveListed + "}") << qint64(3);
        // A count of 0 is an answer in its own right. Treating it as missing would report the 5
        // listed tasks.
        QTest::newRow("counts of 0 before the list")
            << json("{'counts':{'overdue':0},'overdue':" + fiveListed + "}") << qint64(0);
        QTest::newRow("counts without overdue: totals")
            << json("{'counts':{'today':2},'totals':{'overdue':5}}") << qint64(5);
        // A count that cannot be read is treated like a missing one, so the next source, totals,
        // decides. The length of the list is used when neither gives a number.
        QTest::newRow("unreadable counts: totals")
            << json("{'counts':{'overdue':'many'},'totals':{'overdue':4}}") << qint64(4);
        QTest::newRow("null counts: the list")
            << json("{'counts':{'overdue':null},'overdue':" + fiveListed + "}") << qint64(5);
        // The entry without an id is dropped while decoding, so the count is 1 although the reply
        // lists two.
        QTest::newRow("the decoded elements of the list")
            << json("{'overdue':[{'id':'1'},{'title':'no id'}]}") << qint64(1);
        QTest::newRow("empty list") << json("{'overdue':[]}") << qint64(0);
        QTest::newRow("nothing") << json("{}") << qint64(0);
    }

    void overdueCount()
    {
        QFETCH(QByteArray, page);
        QFETCH(qint64, expected);
        QCOMPARE(::overdueCount(BWAPI::decodeReply<BWAPI::DashboardPage>(page)), expected);
    }

    void overdueTasksNeverListedAsToday()
    {
        // The overdue list feeds the count above but adds nothing to the tasks of the day.
        const auto page = decode<BWAPI::DashboardPage>("{'overdue':[{'id':'late'}],'today':[{'id':'A'}]}");
        QCOMPARE(ids(mapTasks(page, std::nullopt, u"2025-03-04"_s, at(u"2025-03-04T11:00:00Z"_s), berlin())),
                 QStringList{u"A"_s});
    }
};

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMappingTasks)
#include "tst_mapping_tasks.moc"
