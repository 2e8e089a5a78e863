#pragma once

#include "tools/fake-service/Fixture.h"

#include <mutex>
#include <utility>

namespace bwfake {

// The fake's data, shared by all server threads: every read or change runs
// under one lock.
class ServiceState {
public:
    explicit ServiceState(Fixture fixture = {})
        : m_data(std::move(fixture))
    {
    }

    template <typename F>
    auto with(F&& use)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(use)(m_data);
    }

    Fixture copy() const
    {
        std::lock_guard lock(m_mutex);
        return m_data;
    }

    void replace(Fixture fixture)
    {
        std::lock_guard lock(m_mutex);
        m_data = std::move(fixture);
    }

private:
    mutable std::mutex m_mutex;
    Fixture m_data;
};

} // namespace bwfake
