#pragma once

// What one launching phase knows so far: whether the brand-mark animation has
// ended (or its watchdog fired) and what became of the page.
struct LaunchGate {
    enum class Outcome {
        pending, // nothing known yet
        loaded, // the page finished loading
        offline // the page failed, or the network is unavailable
    };

    bool animationFinished = false;
    Outcome outcome = Outcome::pending;

    bool operator==(const LaunchGate&) const = default;
};
