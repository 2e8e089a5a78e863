#pragma once

#include "Brindlewick/store/BWSessionStore.h"

#include <QMutex>

// Keeps the session in memory for the life of the process.
class BWMemorySessionStore final : public BWSessionStore {
public:
    std::optional<BWSession> load() override;
    void save(const BWSession& session) override;
#ifndef BW_WIDGET_EXTENSION
    void clear() override;
#endif

private:
    QMutex m_lock;
    std::optional<BWSession> m_session;
};
