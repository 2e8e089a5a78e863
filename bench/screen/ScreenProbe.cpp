/*
 * Talks to the X server over its own xcb connection: it fakes pointer and key input through XTEST,
 * and polls pixels or the input focus to time the response. The constructor connects, picks the
 * root window and checks for XTEST; callers look at `isOpen` before using the rest. `press` looks
 * up keycodes, and `fakeKey` records each press in `m_held` until `releaseKeys` undoes them. The
 * time `press` returns and those from the wait methods come from the same steady clock, so
 * `millisecondsBetween` can subtract them.
 */
#include "screen/ScreenProbe.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need `free`, not
// `delete`.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Between two reads of the screen: fine enough for a 60 Hz frame, and a
// read every quarter millisecond keeps the server free for the program.
constexpr std::chrono::microseconds pollPause{250};

} // namespace

ScreenProbe::ScreenProbe()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // For a display such as ":0.1" `screenNumber` is 1, so one step reaches its screen; `rem`
    // falls to 0 if the list ends first.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    m_root = screens.data->root;
    const Reply<xcb_test_get_version_reply_t> version(
        xcb_test_get_version_reply(m_connection, xcb_test_get_version(m_connection, 2, 2), nullptr));
    // The reply is null when the server lacks XTEST, which leaves the probe closed.
    m_open = version != nullptr;
}

ScreenProbe::~ScreenProbe()
{
    // Has to come before the disconnect, as the releases travel over this connection.
    if (m_open)
        releaseKeys();
    if (m_connection)
        xcb_disconnect(m_connection);
}

QColor ScreenProbe::pixel(QPoint point) const
{
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(point.x()), int16_t(point.y()), 1, 1,
                      ~0U),
        nullptr));
    // A failed read gives an invalid colour, which `waitForPixel` takes as "not yet".
    if (!image || xcb_get_image_data_length(image.get()) < 3)
        return {};
    // Depth 24 in 32 bits, little endian: blue, green, red.
    const uint8_t* data = xcb_get_image_data(image.get());
    return QColor(data[2], data[1], data[0]);
}

void ScreenProbe::movePointer(QPoint point)
{
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(point.x()),
                        int16_t(point.y()), 0);
    sync();
}

ScreenProbe::Clock::time_point ScreenProbe::press(const std::vector<uint32_t>& modifiers, uint32_t key)
{
    for (uint32_t modifier : modifiers)
        fakeKey(XCB_KEY_PRESS, keycode(modifier));
    // The modifiers are down before the clock is read, so their handling stays out of the measured
    // time.
    sync();
    const Clock::time_point pressed = Clock::now();
    fakeKey(XCB_KEY_PRESS, keycode(key));
    // xcb buffers requests; without the flush the key press could wait here until a later call.
    xcb_flush(m_connection);
    return pressed;
}

void ScreenProbe::releaseKeys()
{
    // Last pressed goes up first, so the modifiers outlast the key they were held for.
    for (auto held = m_held.rbegin(); held != m_held.rend(); ++held)
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *held, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    m_held.clear();
    sync();
}

std::optional<ScreenProbe::Clock::time_point> ScreenProbe::waitForPixel(
    QPoint point, const std::function<bool(const QColor&)>& accept, std::chrono::milliseconds timeout) const
{
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        const QColor colour = pixel(point);
        const Clock::time_point read = Clock::now();
        if (colour.isValid() && accept(colour))
            return read;
        // Tested after the read, so even a zero timeout gets one look at the screen.
        if (read > end)
            return std::nullopt;
        std::this_thread::sleep_for(pollPause);
    }
}

std::optional<ScreenProbe::Clock::time_point> ScreenProbe::waitForInputFocus(uint32_t window,
                                                                             std::chrono::milliseconds timeout) const
{
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        const Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        const Clock::time_point read = Clock::now();
        if (focus && focus->focus == window)
            return read;
        if (read > end)
            return std::nullopt;
        std::this_thread::sleep_for(pollPause);
    }
}

uint8_t ScreenProbe::keycode(uint32_t keysym) const
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // Both ends count: keycodes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perCode = reply->keysyms_per_keycode;
    for (int i = 0; i < count; ++i) {
        // Only the first two levels, plain and shifted, are searched. With 7 keysyms per keycode
        // and a minimum of 8, i = 2 looks at syms[14] and syms[15] and yields keycode 10.
        for (int level = 0; level < perCode && level < 2; ++level) {
            if (syms[i * perCode + level] == keysym)
                return uint8_t(setup->min_keycode + i);
        }
    }
    return 0;
}

void ScreenProbe::fakeKey(uint8_t type, uint8_t code)
{
    xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (type == XCB_KEY_PRESS)
        m_held.push_back(code);
}

void ScreenProbe::sync() const
{
    // A round trip: every request sent before has been carried out.
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool sameColour(const QColor& a, const QColor& b, int tolerance)
{
    // Alpha is ignored. With a tolerance of 8, reds of 100 and 108 match, 100 and 109 don't.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

double millisecondsBetween(ScreenProbe::Clock::time_point from, ScreenProbe::Clock::time_point to)
{
    // Keeps the fraction: 1500 microseconds give 1.5.
    return std::chrono::duration<double, std::milli>(to - from).count();
}
