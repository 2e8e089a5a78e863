/*
 * Takes one key combination for the whole desktop by one of three means, chosen once in the
 * constructor: the desktop's shortcut list, an X11 key grab or the portal. At most one of
 * m_desktopList, m_grab and m_portal is set, and the other methods branch on it. setBinding stores
 * the wanted key and asks for it; later news from the list or the portal is turned into
 * bindingReady or bindingFailed. A press of a grabbed key comes back through the native event
 * filter and leaves as activated.
 */
#include "platform/GlobalShortcut.h"

#include "platform/DesktopShortcutList.h"
#include "platform/GlobalShortcutPortal.h"
#include "platform/KeySymbol.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Plasma on Wayland, whose desktop portal offers global shortcuts.
bool portalServesThisSession()
{
    // The variable is a colon-separated list, so "X:KDE" splits into "X" and "KDE" and matches;
    // the comparison is of whole names and minds the case.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return wayland && desktops.contains(QLatin1String("KDE"));
}

// Builds the mask used both for the grab and for the comparison with a press's state, so the two
// agree. Ctrl+Alt gives 4 | 8 = 12; Qt modifiers outside these four add no bit.
uint16_t modifiersFor(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Caps Lock and Num Lock in every combination.
constexpr uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

// Holds at most one grabbed key and listens for its presses. m_owner can be a plain pointer
// because the owner holds this object in m_grab and so outlives it.
class GlobalShortcut::Grab : public QAbstractNativeEventFilter {
public:
    Grab(GlobalShortcut* owner, xcb_connection_t* connection, xcb_window_t root)
        : m_owner(owner)
        , m_connection(connection)
        , m_root(root)
    {
        // The application object must exist by now; the constructor of GlobalShortcut makes a Grab
        // only after it has found an X11 connection through qGuiApp.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Grab() override
    {
        release();
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    // The first key code that produces `keysym` without a shift level.
    xcb_keycode_t keycodeFor(xcb_keysym_t keysym) const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto cookie = xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count));
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(m_connection, cookie, nullptr);
        if (!reply)
            return 0;
        // The keysyms lie in one flat array, perCode of them to a key code, beginning with
        // min_keycode. With min_keycode 8 and perCode 7, i = 57 looks at entries 399 and 400 and
        // stands for key code 65. The lowest matching code wins; 0 means no match, as it does for
        // a missing reply.
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        for (int i = 0; i < count && !found; ++i) {
            for (int level = 0; level < perCode && level < 2; ++level) {
                if (syms[i * perCode + level] == keysym) {
                    found = xcb_keycode_t(setup->min_keycode + i);
                    break;
                }
            }
        }
        // syms points into the reply, so the reply is freed only after the search.
        std::free(reply);
        return found;
    }

    // Takes the key in all four lock states or in none. Returns an empty string on success, else
    // the text for the user. The old key is given up first, so after a refusal no key is held.
    QString grab(xcb_keycode_t keycode, uint16_t modifiers)
    {
        release();
        for (uint16_t lock : lockVariants) {
            auto cookie = xcb_grab_key_checked(m_connection, 1, m_root, modifiers | lock, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC);
            // The check waits for the server's answer to this one grab, so a refusal is known
            // here, before the next variant is tried.
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                std::free(error);
                // Earlier variants may already be granted. m_keycode is still 0, so release()
                // would do nothing and the new key must be passed; ungrabbing a variant that was
                // not granted has no effect.
                release(keycode, modifiers);
                return GlobalShortcut::tr("Another program already uses this shortcut.");
            }
        }
        m_keycode = keycode;
        m_modifiers = modifiers;
        return {};
    }

    // A zero m_keycode marks that nothing is grabbed; the old m_modifiers may stay, as it is not
    // used while the key code is 0.
    void release() { release(m_keycode, m_modifiers), m_keycode = 0; }

    bool isActive() const { return m_keycode != 0; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !m_keycode)
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
            return false;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        // The lock bits are cleared because the key was grabbed with each of their states.
        // Ctrl+Alt with Num Lock on arrives as 4 | 8 | 16 = 28 and becomes 12, equal to
        // m_modifiers; with Shift held too it becomes 13 and is not ours.
        const uint16_t state = press->state & ~uint16_t(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
        if (press->detail != m_keycode || state != m_modifiers)
            return false;
        Q_EMIT m_owner->activated(press->time);
        // True ends the event here, so Qt does not also deliver it as a key press.
        return true;
    }

private:
    void release(xcb_keycode_t keycode, uint16_t modifiers)
    {
        // To the X server key code 0 means any key: without this return, a release with nothing
        // grabbed would ask it to drop this client's grabs of every key with these modifiers.
        if (!keycode)
            return;
        for (uint16_t lock : lockVariants)
            xcb_ungrab_key(m_connection, keycode, m_root, modifiers | lock);
        // Ungrab requests wait in xcb's buffer until it is flushed; without this the key could
        // stay taken for a while.
        xcb_flush(m_connection);
    }

    GlobalShortcut* m_owner;
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_keycode_t m_keycode = 0;
    uint16_t m_modifiers = 0;
};

GlobalShortcut::GlobalShortcut(QObject* parent)
    : GlobalShortcut(QDBusConnection::sessionBus(), parent)
{
}

GlobalShortcut::GlobalShortcut(QDBusConnection bus, QObject* parent)
    : QObject(parent)
{
    if (DesktopShortcutList::servesThisSession()) {
        m_desktopList = new DesktopShortcutList(
            tr("%1 quick capture").arg(QGuiApplication::applicationDisplayName()),
            {QCoreApplication::applicationFilePath(), QStringLiteral("brindlewick://capture/new")}, this);
        // Anyone may change the list (the desktop's own settings too).
        connect(m_desktopList, &DesktopShortcutList::changed, this, [this] {
            const bool holds = !m_binding.isEmpty() && m_desktopList->holds(m_binding);
            // setBinding keeps m_listHolds current too, so a change to the list is passed on only
            // when it turns our state over, not for each edit of another entry.
            if (holds == m_listHolds)
                return;
            m_listHolds = holds;
            if (holds) {
                m_error.clear();
                Q_EMIT bindingReady();
            } else {
                m_error = tr("No longer in the desktop's keyboard shortcuts: record the shortcut again to add it.");
                Q_EMIT bindingFailed(m_error);
            }
        });
        return;
    }
    // The interface is null when Qt runs on another platform plugin than X11's, such as the
    // Wayland one.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Through XWayland a grab hears the key only while an X11 window has the
    // focus; Plasma's portal hears it over every window.
    if (x11 && x11->connection() && !portalServesThisSession()) {
        xcb_connection_t* connection = x11->connection();
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (screen)
            m_grab = std::make_unique<Grab>(this, connection, screen->root);
    }
    // With neither a grab nor a session bus no back end is made: backend() gives none and
    // setBinding fails with an explanation.
    if (m_grab || !bus.isConnected())
        return;
    m_portal = new GlobalShortcutPortal(std::move(bus), this);
    connect(m_portal, &GlobalShortcutPortal::activated, this, [this] { Q_EMIT activated(0); });
    connect(m_portal, &GlobalShortcutPortal::bound, this, &GlobalShortcut::bindingReady);
    connect(m_portal, &GlobalShortcutPortal::failed, this, [this](const QString& error) {
        // Stored before the signal, so that errorString already agrees with it in the receiver's
        // slot.
        m_error = error;
        Q_EMIT bindingFailed(error);
    });
}

// Defined here because deleting m_grab needs the full Grab class, which the header only declares.
GlobalShortcut::~GlobalShortcut() = default;

GlobalShortcut::Backend GlobalShortcut::backend() const
{
    if (m_desktopList)
        return Backend::desktopList;
    if (m_grab)
        return Backend::x11;
    return m_portal ? Backend::portal : Backend::none;
}

bool GlobalShortcut::isActive() const
{
    return (m_grab && m_grab->isActive()) || (m_portal && m_portal->isBound()) || m_listHolds;
}

bool GlobalShortcut::setBinding(const QKeySequence& binding)
{
    // Kept even if the key cannot be taken now: the list's change handler compares with it, so an
    // entry added later still makes the binding active.
    m_binding = binding;
    m_error.clear();
    if (m_desktopList) {
        m_listHolds = !binding.isEmpty() && m_desktopList->holds(binding);
        if (binding.isEmpty() || m_listHolds)
            return true;
        m_error = DesktopShortcutList::acceleratorFor(binding).isEmpty()
            ? tr("This key cannot be used as a shortcut.")
            : tr("Not in the desktop's keyboard shortcuts yet: record the shortcut here to add it.");
        return false;
    }
    if (m_portal) {
        // bind would close the old session as well, but the two returns below do not reach it, and
        // the old key must not stay in force then.
        m_portal->release();
        if (binding.isEmpty())
            return true;
        if (GlobalShortcutPortal::triggerFor(binding).isEmpty()) {
            m_error = tr("This key cannot be used as a shortcut.");
            return false;
        }
        m_portal->bind(binding);
        return true;
    }
    if (!m_grab) {
        m_error = tr("Global shortcuts need an X11 session here; bind brindlewick://capture/new in the desktop's "
                     "keyboard settings instead.");
        return false;
    }
    // Comes before the new key is looked at, so an empty or unusable binding leaves nothing
    // grabbed.
    m_grab->release();
    if (binding.isEmpty())
        return true;
    const QKeyCombination combination = binding[0];
    const xcb_keysym_t keysym = keysymForKey(combination.key());
    const xcb_keycode_t keycode = keysym ? m_grab->keycodeFor(keysym) : 0;
    if (!keycode) {
        m_error = tr("This key cannot be used as a shortcut.");
        return false;
    }
    m_error = m_grab->grab(keycode, modifiersFor(combination.keyboardModifiers()));
    return m_error.isEmpty();
}

// Leaves m_binding and m_listHolds alone. The change handler measures the written entry against
// the key last given to setBinding, so the caller has to pass the same key there, before or after,
// for isActive to follow.
bool GlobalShortcut::recordInDesktop(const QKeySequence& binding)
{
    if (!m_desktopList)
        return true;
    if (m_desktopList->setBinding(binding))
        return true;
    m_error = tr("The desktop's keyboard shortcuts could not be changed.");
    return false;
}
