#pragma once

#include "Brindlewick/service/refresh/SessionBridging.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWDataSource.h"
#include "Brindlewick/support/SharedOutcome.h"
#include "platform/WidgetCenter.h"
#include "support/Outcome.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// A data source whose every fetch waits until the test answers it, oldest
// first. Counts fetches and notices two at once. Changes answer at once with
// `changeError` (when set) and are recorded.
class HeldDataSource : public BWDataSource {
public:
    int fetches = 0;
    int running = 0;
    int mostAtOnce = 0;
    QStringList changes;
    std::optional<BWDataError> changeError;

    int waiting() const { return int(m_pending.size()); }

    void succeed(const BWSnapshot& snapshot) { next()->fulfil(snapshot); }
    void fail(const std::exception_ptr& error) { next()->fail(error); }
    void fail(const BWDataError& error) { fail(std::make_exception_ptr(error)); }

    QCoro::Task<BWSnapshot> fetchSnapshot(std::stop_token stop = {}) override
    {
        ++fetches;
        ++running;
        mostAtOnce = std::max(mostAtOnce, running);
        const auto outcome = SharedOutcome<BWSnapshot>::create();
        m_pending.push_back(outcome);
        struct Leave {
            int* running;
            ~Leave() { --*running; }
        } leave{&running};
        co_return co_await outcome->wait(stop);
    }
    QCoro::Task<> setTaskCompleted(QString taskID, bool completed, std::stop_token = {}) override
    {
        return change(
            QStringLiteral("complete %1 %2").arg(taskID, completed ? QStringLiteral("true") : QStringLiteral("false")));
    }
    QCoro::Task<> approve(BWApproval approval, std::stop_token = {}) override
    {
        return change(QStringLiteral("approve ") + approval.id);
    }
    QCoro::Task<> reject(BWApproval approval, std::stop_token = {}) override
    {
        return change(QStringLiteral("reject ") + approval.id);
    }
    QCoro::Task<> captureText(QString text, std::stop_token = {}) override
    {
        return change(QStringLiteral("capture ") + text);
    }

private:
    std::shared_ptr<SharedOutcome<BWSnapshot>> next()
    {
        const auto outcome = m_pending.front();
        m_pending.pop_front();
        return outcome;
    }

    QCoro::Task<> change(QString what)
    {
        changes.append(what);
        if (changeError)
            throw *changeError;
        co_return;
    }

    std::deque<std::shared_ptr<SharedOutcome<BWSnapshot>>> m_pending;
};

// Counts reloads instead of calling the widget host.
class CountingWidgetCenter : public platform::WidgetCenter {
public:
    CountingWidgetCenter()
        : platform::WidgetCenter(QDBusConnection(QStringLiteral("no-bus")))
    {
    }
    int reloads = 0;
    void reloadAllTimelines() override { ++reloads; }
};

// A web-session bridge the test drives: synchronisations end when the test
// says so; pushes are recorded.
class FakeBridge : public SessionBridging {
public:
    int starts = 0;
    int syncRequests = 0;
    QList<BWSession> pushed;
    std::shared_ptr<SharedOutcome<Done>> synchronisation;

    void start() override { ++starts; }
    std::shared_ptr<SharedOutcome<Done>> syncNow() override
    {
        ++syncRequests;
        if (!synchronisation || synchronisation->isFinished())
            synchronisation = SharedOutcome<Done>::create();
        return synchronisation;
    }
    QCoro::Task<> pushToWeb(BWSession session) override
    {
        pushed.append(session);
        co_return;
    }
};

// Collects the log lines of the data category while it lives; other lines go
// on to the handler that was installed before.
class DataLog {
public:
    struct Line {
        QtMsgType type;
        QString text;
    };

    DataLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&DataLog::handle);
    }
    ~DataLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    DataLog(const DataLog&) = delete;
    DataLog& operator=(const DataLog&) = delete;

    QList<Line> lines() const
    {
        QMutexLocker locker(&m_lock);
        return m_lines;
    }
    QStringList texts() const
    {
        QStringList texts;
        for (const Line& line : lines())
            texts.append(line.text);
        return texts;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        DataLog* log = s_current;
        if (log && context.category && qstrcmp(context.category, "com.brindlewick.desktop.data") == 0) {
            QMutexLocker locker(&log->m_lock);
            log->m_lines.append(Line{type, message});
            return;
        }
        if (log && log->m_previous)
            log->m_previous(type, context, message);
    }

    static inline DataLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    QList<Line> m_lines;
};

// A small snapshot that differs from the placeholder in every count.
inline BWSnapshot sampleSnapshot(double fetchedAt, int tasks = 2)
{
    BWSnapshot snapshot;
    snapshot.fetchedAt = platform::Instant::fromSecondsSince1970(fetchedAt);
    snapshot.userFirstName = QStringLiteral("Ada");
    for (int i = 0; i < tasks; ++i) {
        BWTask task;
        task.id = QStringLiteral("t%1").arg(i);
        task.title = QStringLiteral("Task %1").arg(i);
        task.isCompleted = i == 0;
        snapshot.tasksToday.append(task);
    }
    snapshot.overdueCount = 1;
    return snapshot;
}
