/*
 * Supplies the live Clock: now() reads the system's wall clock on each call, and callers of
 * system() share one instance.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform {

namespace {
class SystemClock final : public Clock {
public:
    Instant now() const override
    {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        // Counting in double keeps the fraction: 1500 ms becomes 1.5 seconds, not 1.
        return Instant::fromSecondsSince1970(std::chrono::duration<double>(since).count());
    }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
};
} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace platform
