#pragma once

#include "Brindlewick/store/BWSession.h"
#include "Brindlewick/support/SharedOutcome.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <stop_token>

// Runs at most one token renewal at a time and hands its outcome to every
// caller that asks meanwhile; remembers the refresh tokens the service refused.
class BWTokenRefresher : public std::enable_shared_from_this<BWTokenRefresher> {
public:
    using Operation = std::function<QCoro::Task<BWSession>()>;

    // The session of the renewal now running, or of a new one that runs
    // `operation`. The renewal runs on its own: a caller whose `stop` is
    // requested stops waiting (BWCancelledError) but does not stop it.
    QCoro::Task<BWSession> refresh(Operation operation, std::stop_token stop = {});

    bool isDead(const QString& refreshToken) const { return m_dead.contains(refreshToken); }
    void markDead(const QString& refreshToken) { m_dead.insert(refreshToken); }

    // For tests.
    bool hasRenewalInFlight() const { return m_inFlight != nullptr; }

private:
    static QCoro::Task<> run(std::shared_ptr<BWTokenRefresher> self, Operation operation,
                             std::shared_ptr<SharedOutcome<BWSession>> outcome);

    std::shared_ptr<SharedOutcome<BWSession>> m_inFlight;
    QSet<QString> m_dead;
};
