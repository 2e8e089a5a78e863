#pragma once

#include <chrono>
#include <functional>
#include <memory>

// The timers of quick capture (the meter's tick, the close after "saved"),
// behind a seam so that tests move time by hand instead of waiting for it.
// Actions run on the main thread.
class CaptureScheduler {
public:
    // A scheduled action; destroying the handle cancels it.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~CaptureScheduler() = default;

    // Runs `action` every `period` until the handle goes.
    virtual std::unique_ptr<Handle> repeating(std::chrono::milliseconds period, std::function<void()> action) = 0;
    // Runs `action` once after `delay`, unless the handle went first.
    virtual std::unique_ptr<Handle> once(std::chrono::milliseconds delay, std::function<void()> action) = 0;

    // Qt timers on the main thread's event loop.
    static std::shared_ptr<CaptureScheduler> system();
};
