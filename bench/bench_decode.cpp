// Decoding a large tasks-dashboard reply, next to a bare parse of the same
// bytes with Qt's JSON reader: the decoder (parse, key conversion, records)
// should stay within three times the bare parse.

#include "Brindlewick/service/api/BWAPITasks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <string>

namespace {

// Builds one synthetic JSON reply in memory and times two ways of reading it, so both benchmarks
// see identical bytes. Tasks come from their index alone, with no random input, which makes every
// run measure the same data. The reply is made on first use, outside the timed loops, and kept for
// the life of the process. The constants here size the arrays and also feed the counts, so the two
// stay in step.
constexpr int taskCount = 2000;
constexpr int overdueCount = 300;
constexpr int projectCount = 25;

// Each field cycles through its choices by a remainder of i, so records vary but repeat exactly.
// The id stays unique because it holds i in hexadecimal: i = 10 gives 000a in the second group and
// 000000079190 in the last.
QJsonObject makeTask(int i)
{
    static const char* const titles[] = {
        "Reply to Ana about the \"Q3\" budget review",
        "Prepare slides for Monday's all-hands",
        "Book flights to Lisbon — check the loyalty account first",
        "Call the plumber re: kitchen sink",
        "Draft the release notes for 2.4 (features, fixes, known issues)",
        "Renew passport \u2014 appointment at the Bürgeramt",
        "Send invoice #%1 to the client",
        "Follow up on the contract redlines with legal",
    };
    static const char* const priorities[] = {"low", "medium", "high", "urgent"};
    static const char* const statuses[] = {"open", "in_progress", "waiting", "completed"};
    static const char* const sources[] = {"manual", "email", "slack", "capture", "calendar"};
    static const char* const platforms[] = {"mac", "ios", "web", "android"};
    static const char* const timeframes[] = {"today", "this_week", "later", "someday"};

    // Runs from 1 to 28 and wraps, so the dates built from it exist in the month.
    const int day = 1 + i % 28;
    QJsonObject task;
    task.insert(QStringLiteral("id"),
                QStringLiteral("6f1c2a9e-%1-4b7d-9c3e-%2")
                    .arg(i, 4, 16, QLatin1Char('0'))
                    .arg(i * 7919, 12, 10, QLatin1Char('0')));
    QString title = QString::fromUtf8(titles[i % 8]);
    // Only the invoice title has a placeholder; Qt prints a warning when arg() finds none to
    // replace.
    if (title.contains(QLatin1String("%1")))
        title = title.arg(i);
    task.insert(QStringLiteral("title"), title);
    task.insert(QStringLiteral("due_date"), QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0')));
    task.insert(QStringLiteral("due_time"),
                QStringLiteral("%1:%2:00").arg(8 + i % 10).arg((i * 15) % 60, 2, 10, QLatin1Char('0')));
    task.insert(QStringLiteral("priority"), QLatin1String(priorities[i % 4]));
    task.insert(QStringLiteral("status"), QLatin1String(statuses[i % 4]));
    task.insert(QStringLiteral("completed_at"),
                QStringLiteral("2026-03-%1T17:42:10.123Z").arg(day, 2, 10, QLatin1Char('0')));
    task.insert(QStringLiteral("project_id"), QStringLiteral("proj-%1").arg(i % projectCount));
    // Every fifth task sends its duration as a string, so the decoder has to take both forms: i =
    // 5 gives the string "90", i = 6 the number 105.
    task.insert(QStringLiteral("estimated_duration_minutes"),
                i % 5 == 0 ? QJsonValue(QString::number(15 * (1 + i % 8))) : QJsonValue(15 * (1 + i % 8)));
    task.insert(QStringLiteral("source"), QLatin1String(sources[i % 5]));
    task.insert(QStringLiteral("source_capture_platform"), QLatin1String(platforms[i % 4]));
    task.insert(QStringLiteral("timeframe"), QLatin1String(timeframes[i % 4]));
    return task;
}

// At scale 1 the total is 300 + 1700 + 420 + 1337 = 3757. The 1757 in the total is the sum of the
// two fixed counts, so change them together.
QJsonObject makeCounts(int scale)
{
    QJsonObject counts;
    counts.insert(QStringLiteral("overdue"), overdueCount * scale);
    counts.insert(QStringLiteral("today"), (taskCount - overdueCount) * scale);
    counts.insert(QStringLiteral("this_week"), 420 * scale);
    counts.insert(QStringLiteral("later"), 1337 * scale);
    counts.insert(QStringLiteral("total"), (taskCount + 1757) * scale);
    return counts;
}

QByteArray makeDashboardReply()
{
    QJsonArray overdue;
    QJsonArray today;
    // The first 300 tasks go to overdue, the other 1700 to today.
    for (int i = 0; i < taskCount; ++i)
        (i < overdueCount ? overdue : today).append(makeTask(i));
    QJsonArray projects;
    for (int i = 0; i < projectCount; ++i) {
        QJsonObject project;
        project.insert(QStringLiteral("id"), QStringLiteral("proj-%1").arg(i));
        project.insert(QStringLiteral("name"), QStringLiteral("Project %1").arg(i));
        projects.append(project);
    }
    QJsonObject facets;
    facets.insert(QStringLiteral("projects"), projects);

    QJsonObject reply;
    reply.insert(QStringLiteral("overdue"), overdue);
    reply.insert(QStringLiteral("today"), today);
    reply.insert(QStringLiteral("counts"), makeCounts(1));
    reply.insert(QStringLiteral("totals"), makeCounts(3));
    reply.insert(QStringLiteral("facets"), facets);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

const QByteArray& dashboardReply()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static keeps the reply from being rebuilt each time.
    static const QByteArray reply = makeDashboardReply();
    return reply;
}

void decodeDashboard(benchmark::State& state)
{
    const QByteArray& body = dashboardReply();
    // Fail loudly if the fixture stops decoding to what it should.
    const BWAPI::DashboardPage check = BWAPI::decodeReply<BWAPI::DashboardPage>(body);
    // An error set before the loop makes it run no iterations, so no time is reported for a bad
    // decode.
    if (check.overdue->elements.size() + check.today->elements.size() != taskCount)
        state.SkipWithError("the reply did not decode to every task");
    for (auto _ : state) {
        // The page is destroyed inside the loop, so freeing its records counts in the time, as
        // freeing the document does in the bare parse.
        BWAPI::DashboardPage page = BWAPI::decodeReply<BWAPI::DashboardPage>(body);
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.SetLabel(std::to_string(body.size() / 1024) + " KiB");
}

void bareQJsonParse(benchmark::State& state)
{
    const QByteArray& body = dashboardReply();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}

} // namespace

BENCHMARK(decodeDashboard)->Unit(benchmark::kMillisecond);
BENCHMARK(bareQJsonParse)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
