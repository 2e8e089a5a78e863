#pragma once

#include "Brindlewick/glance/GlanceScheduler.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWDataSource.h"
#include "Brindlewick/support/SharedOutcome.h"

#include <QStringList>

#include <map>
#include <memory>
#include <utility>

// A scheduler whose time moves only when the test says so.
class ManualScheduler : public GlanceScheduler {
public:
    std::unique_ptr<GlanceTimer> after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        auto entry = std::make_shared<Entry>(Entry{m_now + delay, std::move(action)});
        m_entries.insert({{entry->due, m_sequence++}, entry});
        return std::make_unique<Handle>(entry);
    }

    // Runs, in order of their time, every action due within `delay`.
    void advance(std::chrono::milliseconds delay)
    {
        const std::chrono::milliseconds until = m_now + delay;
        while (!m_entries.empty() && m_entries.begin()->first.first <= until) {
            const std::shared_ptr<Entry> entry = m_entries.begin()->second;
            m_entries.erase(m_entries.begin());
            m_now = entry->due;
            if (!entry->cancelled) {
                entry->cancelled = true;
                entry->action();
            }
        }
        m_now = until;
    }

    // Actions still waiting to run.
    int waiting() const
    {
        int count = 0;
        for (const auto& [key, entry] : m_entries)
            count += entry->cancelled ? 0 : 1;
        return count;
    }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> action;
        bool cancelled = false;
    };
    struct Handle : GlanceTimer {
        explicit Handle(std::shared_ptr<Entry> entry)
            : entry(std::move(entry))
        {
        }
        ~Handle() override { cancel(); }
        void cancel() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };

    std::chrono::milliseconds m_now{0};
    quint64 m_sequence = 0;
    std::map<std::pair<std::chrono::milliseconds, quint64>, std::shared_ptr<Entry>> m_entries;
};

// A data source whose every call waits until the test answers it. Calls are
// named as "fetch", "complete <id> <true|false>", "approve <id>",
// "reject <id>" and "capture <text>", and answered by name, oldest first.
class PromisedDataSource : public BWDataSource {
public:
    QStringList calls;

    int waiting() const { return int(m_snapshots.size() + m_changes.size()); }
    bool isWaiting(const QString& call) const
    {
        if (call == QLatin1String("fetch"))
            return !m_snapshots.empty();
        return std::any_of(m_changes.begin(), m_changes.end(),
                           [&](const auto& pending) { return pending.first == call; });
    }

    void succeedFetch(const BWSnapshot& snapshot) { nextFetch()->fulfil(snapshot); }
    void failFetch(const BWDataError& error) { nextFetch()->fail(std::make_exception_ptr(error)); }
    void succeed(const QString& call) { take(call)->fulfil(Done{}); }
    void fail(const QString& call, const BWDataError& error = BWDataError::server(500))
    {
        take(call)->fail(std::make_exception_ptr(error));
    }

    // Refuses every call still waiting, so that no caller stays suspended.
    void failAll()
    {
        const auto error = std::make_exception_ptr(BWDataError::offline());
        for (const auto& outcome : std::exchange(m_snapshots, {}))
            outcome->fail(error);
        for (const auto& [call, outcome] : std::exchange(m_changes, {}))
            outcome->fail(error);
    }

    QCoro::Task<BWSnapshot> fetchSnapshot(std::stop_token stop = {}) override
    {
        calls.append(QStringLiteral("fetch"));
        const auto outcome = SharedOutcome<BWSnapshot>::create();
        m_snapshots.push_back(outcome);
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
    using Outcome = SharedOutcome<Done>;

    QCoro::Task<> change(QString call)
    {
        calls.append(call);
        const auto outcome = Outcome::create();
        m_changes.emplace_back(call, outcome);
        co_await outcome->wait();
    }

    std::shared_ptr<SharedOutcome<BWSnapshot>> nextFetch()
    {
        Q_ASSERT(!m_snapshots.empty());
        const auto outcome = m_snapshots.front();
        m_snapshots.erase(m_snapshots.begin());
        return outcome;
    }

    std::shared_ptr<Outcome> take(const QString& call)
    {
        const auto found = std::find_if(m_changes.begin(), m_changes.end(),
                                        [&](const auto& pending) { return pending.first == call; });
        Q_ASSERT(found != m_changes.end());
        const std::shared_ptr<Outcome> outcome = found->second;
        m_changes.erase(found);
        return outcome;
    }

    std::vector<std::shared_ptr<SharedOutcome<BWSnapshot>>> m_snapshots;
    std::vector<std::pair<QString, std::shared_ptr<Outcome>>> m_changes;
};
