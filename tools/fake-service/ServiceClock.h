#pragma once

#include "platform/Clock.h"

#include <memory>
#include <mutex>

namespace bwfake {

// The fake's notion of "now", read by server threads and set by tests.
// Real time unless a test pins it.
class ServiceClock {
public:
    ServiceClock()
        : m_clock(platform::Clock::system())
    {
    }

    platform::Instant now() const
    {
        std::lock_guard lock(m_mutex);
        return m_clock->now();
    }

    // The clock is read from server threads: a clock handed in here must be
    // safe to read while the test changes it. setNow is always safe.
    void setClock(std::shared_ptr<const platform::Clock> clock)
    {
        std::lock_guard lock(m_mutex);
        m_clock = std::move(clock);
    }

    void setNow(platform::Instant now) { setClock(std::make_shared<platform::FixedClock>(now)); }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace bwfake
