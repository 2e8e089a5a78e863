#pragma once

#include "Brindlewick/service/refresh/SessionBridging.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWDataSource.h"
#include "Brindlewick/support/SharedOutcome.h"
#include "platform/WidgetCenter.h"
#include "support/Outcome.h"
#include "support/PromisedDataSource.h"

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

// Counts reloads instead of calling the widget host.
class CountingWidgetCenter : public platform::WidgetCenter {
public:
    // Naming a connection that was never opened gives a disconnected one, so the base class can be
    // built without a bus.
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
        // Callers that arrive while a synchronisation is pending share its outcome; once that has
        // finished, the next call gets a new one. Two calls during one wait thus give syncRequests
        // 2 but a single outcome.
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
        // Set before the handler is installed, so the first line to arrive already finds its log.
        // The destructor undoes the two steps in reverse.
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
        // Qt may call the handler from any thread. The list is copied under the lock, so callers
        // can walk their copy without holding it.
        QMutexLocker locker(&m_lock);
        return m_lines;
    }
    QStringList texts() const
    {
        QStringList texts;
        // lines() takes the lock itself. Locking here too would deadlock, as the mutex is not
        // recursive.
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
        // The first task is done and the others are open, so the default of two gives one of each.
        task.isCompleted = i == 0;
        snapshot.tasksToday.append(task);
    }
    snapshot.overdueCount = 1;
    return snapshot;
}
