#pragma once

#include <chrono>
#include <functional>
#include <memory>

// One action waiting to run. Dropping the handle cancels it too, so an owner
// that goes away never leaves an action behind that would reach it.
class GlanceTimer {
public:
    virtual ~GlanceTimer() = default;
    // The action will not run; does nothing once it has run.
    virtual void cancel() = 0;
};

// Where the glance's short waits go (the undo window, the error that fades,
// the saved state): runs an action once after a delay on the monotonic clock,
// on the main thread. Injected, so that tests move time themselves.
class GlanceScheduler {
public:
    virtual ~GlanceScheduler() = default;

    // Runs `action` after `delay` unless the handle is cancelled or dropped
    // first.
    [[nodiscard]] virtual std::unique_ptr<GlanceTimer> after(std::chrono::milliseconds delay,
                                                             std::function<void()> action) = 0;

    // Precise single-shot timers of the main thread's event loop.
    static std::shared_ptr<GlanceScheduler> main();
};
