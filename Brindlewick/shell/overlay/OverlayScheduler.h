#pragma once

#include <chrono>
#include <functional>
#include <memory>

// One action waiting to run; dropping the handle cancels it.
class OverlayTimer {
public:
    virtual ~OverlayTimer() = default;
};

// The overlay's sense of time: a monotonic now and single-shot actions on
// the main thread (the watchdog, the wait for the minimum length of a
// phase). Injected, so that tests move time themselves.
class OverlayScheduler {
public:
    virtual ~OverlayScheduler() = default;

    // Monotonic time; only differences mean anything.
    virtual std::chrono::milliseconds now() const = 0;
    // Runs `action` once after `delay` unless the handle went first.
    [[nodiscard]] virtual std::unique_ptr<OverlayTimer> after(std::chrono::milliseconds delay,
                                                              std::function<void()> action) = 0;

    // The steady clock and precise timers of the main thread's event loop.
    static std::shared_ptr<OverlayScheduler> main();
};
