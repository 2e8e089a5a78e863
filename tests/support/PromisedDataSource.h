#pragma once

#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/BWDataSource.h"
#include "Brindlewick/support/SharedOutcome.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <QtGlobal>
#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A data source the test answers. Every call is recorded in `calls`, named
// "fetch", "complete <id> <true|false>", "approve <id>", "reject <id>" or
// "capture <text>". A fetch waits until the test answers it, oldest first;
// fetches are counted, and two at once are noticed. A change waits until the
// test answers it by name, or, with `answersChangesAtOnce`, ends at once:
// failing with `changeError` when that is set.
class PromisedDataSource : public BWDataSource {
public:
    QStringList calls;
    int fetches = 0;
    // Fetches not yet ended, and the most there ever were at once.
    int running = 0;
    int mostAtOnce = 0;
    bool answersChangesAtOnce = false;
    std::optional<BWDataError> changeError;

    // The changes asked for so far, in order.
    QStringList changes() const
    {
        QStringList changes = calls;
        changes.removeAll(QStringLiteral("fetch"));
        return changes;
    }

    // Calls waiting for an answer.
    int waiting() const { return int(m_snapshots.size() + m_changes.size()); }
    bool isWaiting(const QString& call) const
    {
        if (call == QLatin1String("fetch"))
            return !m_snapshots.empty();
        return std::any_of(m_changes.begin(), m_changes.end(),
                           [&](const auto& pending) { return pending.first == call; });
    }

    void succeedFetch(const BWSnapshot& snapshot) { nextFetch()->fulfil(snapshot); }
    void failFetch(const std::exception_ptr& error) { nextFetch()->fail(error); }
    void failFetch(const BWDataError& error) { failFetch(std::make_exception_ptr(error)); }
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
        ++fetches;
        ++running;
        mostAtOnce = std::max(mostAtOnce, running);
        const auto outcome = SharedOutcome<BWSnapshot>::create();
        m_snapshots.push_back(outcome);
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
    using Outcome = SharedOutcome<Done>;

    QCoro::Task<> change(QString call)
    {
        calls.append(call);
        if (answersChangesAtOnce) {
            if (changeError)
                throw *changeError;
            co_return;
        }
        const auto outcome = Outcome::create();
        m_changes.emplace_back(call, outcome);
        co_await outcome->wait();
    }

    std::shared_ptr<SharedOutcome<BWSnapshot>> nextFetch()
    {
        Q_ASSERT(!m_snapshots.empty());
        const auto outcome = m_snapshots.front();
        m_snapshots.pop_front();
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

    std::deque<std::shared_ptr<SharedOutcome<BWSnapshot>>> m_snapshots;
    std::vector<std::pair<QString, std::shared_ptr<Outcome>>> m_changes;
};
