#pragma once

#include <QPointF>
#include <QString>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;
struct xkb_context;
struct xkb_keymap;

// Keys and pointer sent through the compositor as if from a device, over
// KWin's fake-input Wayland protocol. Keys are named by keysym and mapped to
// the key that gives it on the default (US) layout, unshifted. Every call
// returns once the compositor has taken the request.
class FakeInput {
public:
    FakeInput();
    ~FakeInput();
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    // Connects to the compositor of WAYLAND_DISPLAY; false (with the reason
    // in error()) when it is gone or offers no fake input.
    bool connect();
    QString error() const { return m_error; }

    bool key(unsigned keysym, bool pressed);
    bool moveTo(QPointF point);
    bool button(unsigned button, bool pressed);

    static void onGlobal(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);

private:
    // The evdev code of the key that gives `keysym` unshifted, or -1.
    int evdevCode(unsigned keysym) const;
    bool sync();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    org_kde_kwin_fake_input* m_input = nullptr;
    xkb_context* m_xkb = nullptr;
    xkb_keymap* m_keymap = nullptr;
    QString m_error;
};
