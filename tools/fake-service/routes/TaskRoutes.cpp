/*
 * Serves four HTTP requests about tasks from the fixture data behind ctx.state, each handler
 * working on that data inside the callback it gives to with(). taskRoutes() ties each method and
 * path to its handler. The two GET handlers check their query first, then derive lists and numbers
 * from data.tasks; the two PATCH handlers share setCompleted(), which edits the task in place.
 * Whether a task is done rests on its status text alone, never on completed_at.
 */
#include "tools/fake-service/ServiceState.h"
#include "tools/fake-service/routes/Routes.h"

#include <QDate>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <limits>

namespace bwfake {

namespace {

const QString completed = QStringLiteral("completed");

bool isDone(const QJsonObject& task)
{
    return task.value(QStringLiteral("status")).toString() == completed;
}

// Cuts a date-time down to its first ten characters, so the day is the one written in the text,
// with no time zone conversion. A task without a due date gives an empty string.
QString dueDay(const QJsonObject& task)
{
    return task.value(QStringLiteral("due_date")).toString().left(10);
}

// add() raises total and exactly one other counter, so total equals the sum of the other four.
struct Buckets {
    int overdue = 0, today = 0, thisWeek = 0, later = 0, total = 0;

    // Days are compared as "YYYY-MM-DD" texts; an undated task counts as later.
    void add(const QString& due, const QString& day, const QString& endOfWeek)
    {
        ++total;
        // The empty text must be caught here: it sorts before every day and would otherwise count
        // as overdue.
        if (due.isEmpty() || due > endOfWeek)
            ++later;
        else if (due < day)
            ++overdue;
        else if (due == day)
            ++today;
        else
            ++thisWeek;
    }

    QJsonObject toJson() const
    {
        return {{QStringLiteral("overdue"), overdue},
                {QStringLiteral("today"), today},
                {QStringLiteral("this_week"), thisWeek},
                {QStringLiteral("later"), later},
                {QStringLiteral("total"), total}};
    }
};

// Overdue: open tasks due before the day. Today: every task due on the day,
// done or not. counts buckets the open tasks, totals all tasks; the week
// runs Monday to Sunday.
Reply dashboard(const RouteContext& ctx)
{
    const QString day = ctx.request.queryItem(QStringLiteral("date"));
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // The raw text is compared with due dates below, so anything but a real day in this form has
    // to be turned away first.
    if (!date.isValid())
        return errorReply(400, QStringLiteral("invalid_parameter"), QStringLiteral("date must be YYYY-MM-DD"));
    // dayOfWeek() is 1 for Monday and 7 for Sunday: a Wednesday (3) adds 4 days, a Sunday adds
    // none. On a Sunday this_week therefore stays 0.
    const QString endOfWeek = date.addDays(7 - date.dayOfWeek()).toString(Qt::ISODate);

    return ctx.state.with([&](Fixture& data) {
        QJsonArray overdue, today;
        QSet<QString> projectIDs;
        Buckets counts, totals;
        for (const QJsonObject& task : std::as_const(data.tasks)) {
            const QString due = dueDay(task);
            const bool done = isDone(task);
            totals.add(due, day, endOfWeek);
            if (!done)
                counts.add(due, day, endOfWeek);

            // A done task is listed only when due on the day itself, so the today list can be
            // longer than counts.today, which leaves done tasks out.
            const bool listed = (!done && !due.isEmpty() && due < day) || due == day;
            if (!listed)
                continue;
            (due == day ? today : overdue).append(task);
            // A task whose project_id is null or missing is still listed; it just adds no project
            // to the facets.
            if (const QJsonValue project = task.value(QStringLiteral("project_id")); project.isString())
                projectIDs.insert(project.toString());
        }

        // Walking data.projects rather than the set keeps the fixture's order, and the set makes
        // several tasks of one project yield it once.
        QJsonArray projects;
        for (const QJsonObject& project : std::as_const(data.projects)) {
            if (projectIDs.contains(project.value(QStringLiteral("id")).toString()))
                projects.append(project);
        }
        return jsonReply({{QStringLiteral("overdue"), overdue},
                          {QStringLiteral("today"), today},
                          {QStringLiteral("counts"), counts.toJson()},
                          {QStringLiteral("totals"), totals.toJson()},
                          {QStringLiteral("facets"), QJsonObject{{QStringLiteral("projects"), projects}}}});
    });
}

// Done tasks, the latest completion first.
Reply completedTasks(const RouteContext& ctx)
{
    Reply bad;
    const std::optional<int> limit = params::integer(ctx.request, QStringLiteral("limit"), 50, 1, 500, &bad);
    if (!limit)
        return bad;

    return ctx.state.with([&](Fixture& data) {
        QList<QJsonObject> done;
        std::copy_if(data.tasks.cbegin(), data.tasks.cend(), std::back_inserter(done), isDone);
        // A done task without a usable completion time gets the smallest number there is and so
        // sorts last.
        const auto completedAt = [](const QJsonObject& task) {
            return msecsOf(task, QStringLiteral("completed_at")).value_or(std::numeric_limits<qint64>::min());
        };
        // Stable, so tasks completed at the same moment keep their fixture order and repeated
        // requests give the same list.
        std::stable_sort(done.begin(), done.end(),
                         [&](const QJsonObject& a, const QJsonObject& b) { return completedAt(a) > completedAt(b); });

        QJsonArray tasks;
        for (qsizetype i = 0; i < done.size() && i < *limit; ++i)
            tasks.append(done.at(i));
        // total counts the done tasks before the limit: with 80 done and a limit of 50, 50 tasks
        // are sent and total is 80.
        return jsonReply({{QStringLiteral("tasks"), tasks}, {QStringLiteral("total"), static_cast<int>(done.size())}});
    });
}

// Repeating a request changes nothing: completing a done task keeps its first completed_at, and
// reopening an open one keeps its status. The reply carries the task either way.
Reply setCompleted(const RouteContext& ctx, bool complete)
{
    return ctx.state.with([&](Fixture& data) {
        const qsizetype index = indexOfId(data.tasks, ctx.ids.at(0));
        if (index < 0)
            return errorReply(404, QStringLiteral("not_found"), QStringLiteral("no task with that id"));
        QJsonObject& task = data.tasks[index];
        if (complete && !isDone(task)) {
            task.insert(QStringLiteral("status"), completed);
            task.insert(QStringLiteral("completed_at"), isoUTC(ctx.now));
        } else if (!complete && isDone(task)) {
            // Reopening does not bring back an earlier status; whatever the task was before
            // completion, it becomes pending.
            task.insert(QStringLiteral("status"), QStringLiteral("pending"));
            task.insert(QStringLiteral("completed_at"), QJsonValue::Null);
        }
        return jsonReply({{QStringLiteral("task"), task}});
    });
}

Reply complete(const RouteContext& ctx)
{
    return setCompleted(ctx, true);
}
Reply reopen(const RouteContext& ctx)
{
    return setCompleted(ctx, false);
}

} // namespace

// setCompleted() reads ctx.ids.at(0), so a route leading to it needs a wildcard in its pattern.
QList<Route> taskRoutes()
{
    return {
        {RoutePattern("GET", u"tasks/dashboard"), dashboard},
        {RoutePattern("GET", u"tasks/completed"), completedTasks},
        {RoutePattern("PATCH", u"tasks/*/complete"), complete},
        {RoutePattern("PATCH", u"tasks/*/reopen"), reopen},
    };
}

} // namespace bwfake
