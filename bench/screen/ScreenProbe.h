#pragma once

#include "screen/Figures.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;

// The benchmarks' view of the X server from outside the program under test:
// a connection of its own that presses keys as the user's keyboard would
// (XTEST) and reads back what the server shows on the root, whichever window
// is there. Use it from one thread of its own while the program's GUI thread
// runs its event loop. Header and source in bench/ only.
class ScreenProbe {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to $DISPLAY; `isOpen` says whether that worked and the
    // server offers XTEST.
    ScreenProbe();
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    bool isOpen() const { return m_open; }

    // What the server shows at `point` of the root window.
    QColor pixel(QPoint point) const;
    void movePointer(QPoint point);
    // Holds down the keys of `modifiers` (keysyms), then presses `key`; the
    // moment just before the server got the key's press. The keys are let go
    // by `releaseKeys`.
    Clock::time_point press(const std::vector<uint32_t>& modifiers, uint32_t key);
    void releaseKeys();

    // Polls `point` until `accept` takes its colour, at most `timeout`;
    // the moment the accepted colour was read back, or nothing. The poll
    // sleeps briefly between reads, so that it takes little from the
    // program it watches.
    std::optional<Clock::time_point> waitForPixel(QPoint point, const std::function<bool(const QColor&)>& accept,
                                                  std::chrono::milliseconds timeout) const;

    // Polls the X server's keyboard focus until it is `window`, at most
    // `timeout`; the moment it was read back so, or nothing.
    std::optional<Clock::time_point> waitForInputFocus(uint32_t window, std::chrono::milliseconds timeout) const;

    // Keysyms of the usual keys.
    static constexpr uint32_t controlL = 0xffe3;
    static constexpr uint32_t altL = 0xffe9;
    static constexpr uint32_t space = 0x0020;
    static constexpr uint32_t escape = 0xff1b;

private:
    uint8_t keycode(uint32_t keysym) const;
    void fakeKey(uint8_t type, uint8_t code);
    void sync() const;

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    bool m_open = false;
    std::vector<uint8_t> m_held;
};

// Whether two colours are the same within `tolerance` per channel.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 8);

// Milliseconds between two moments.
double millisecondsBetween(ScreenProbe::Clock::time_point from, ScreenProbe::Clock::time_point to);
