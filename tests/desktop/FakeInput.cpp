/*
 * Binds the compositor's fake-input global through a Wayland registry and turns keysyms, points
 * and buttons into requests on it. connect() has to succeed first: key(), moveTo() and button()
 * use the display and proxy it sets up, and key() also its keymap. Each request is followed by
 * sync(), and a step that fails returns false with its reason in m_error.
 */
#include "FakeInput.h"

#include "fake-input-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// libwayland keeps the pointer to this table, not a copy, so it has to outlive the registry.
const wl_registry_listener registryListener = {
    .global = FakeInput::onGlobal,
    .global_remove = [](void*, wl_registry*, unsigned) {},
};

} // namespace

FakeInput::FakeInput() = default;

FakeInput::~FakeInput()
{
    // connect() may have stopped partway, hence the null checks. The proxies belong to the display
    // and go before it is disconnected; the xkb calls accept null.
    if (m_input)
        org_kde_kwin_fake_input_destroy(m_input);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_xkb);
}

void FakeInput::onGlobal(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version)
{
    auto* self = static_cast<FakeInput*>(data);
    // Called once for each global the compositor announces; the first fake input is kept.
    if (qstrcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 || self->m_input)
        return;
    // Binding above the announced version is a protocol error: 5 announced binds 4, while 3 binds
    // 3 and sets the error.
    const unsigned bound = std::min(version, 4u);
    self->m_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, bound));
    if (bound < 4)
        self->m_error = QStringLiteral("the compositor's fake input is version %1, keys need 4").arg(version);
}

bool FakeInput::connect()
{
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        m_error = QStringLiteral("no Wayland compositor to connect to");
        return false;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // The globals are dispatched during this roundtrip, so onGlobal() has had its chance to set
    // m_input when it returns.
    if (wl_display_roundtrip(m_display) < 0 || !m_input) {
        m_error = QStringLiteral("the compositor offers no fake input (is the permission check off?)");
        return false;
    }
    // onGlobal() cannot return a failure; a version that is too old shows up here.
    if (!m_error.isEmpty())
        return false;
    org_kde_kwin_fake_input_authenticate(m_input, "brindlewick tests", "drives the desktop in tests");

    m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    m_keymap = m_xkb ? xkb_keymap_new_from_names(m_xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!m_keymap) {
        m_error = QStringLiteral("no keyboard map for the US layout");
        return false;
    }
    return sync();
}

int FakeInput::evdevCode(unsigned keysym) const
{
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
    // Searches layout 0, level 0, and the lowest matching code wins. Keysym `a` sits on xkb code
    // 38 and gives 30; `A` needs Shift, so it gives -1.
    for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= last; ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i) {
            if (syms[i] == keysym)
                return int(code) - 8; // xkb codes are evdev codes plus 8
        }
    }
    return -1;
}

bool FakeInput::sync()
{
    // Flushes what is queued and blocks until the compositor has answered everything sent before.
    if (wl_display_roundtrip(m_display) < 0) {
        m_error = QStringLiteral("the compositor closed the connection");
        return false;
    }
    return true;
}

bool FakeInput::key(unsigned keysym, bool pressed)
{
    const int code = evdevCode(keysym);
    if (code < 0) {
        m_error = QStringLiteral("no unshifted key gives keysym 0x%1").arg(keysym, 0, 16);
        return false;
    }
    org_kde_kwin_fake_input_keyboard_key(m_input, unsigned(code), pressed ? 1 : 0);
    return sync();
}

bool FakeInput::moveTo(QPointF point)
{
    // Wayland's fixed-point numbers count in 1/256 steps: 10.5 goes out as 2688.
    org_kde_kwin_fake_input_pointer_motion_absolute(m_input, wl_fixed_from_double(point.x()),
                                                    wl_fixed_from_double(point.y()));
    return sync();
}

bool FakeInput::button(unsigned button, bool pressed)
{
    org_kde_kwin_fake_input_button(m_input, button, pressed ? 1 : 0);
    return sync();
}
