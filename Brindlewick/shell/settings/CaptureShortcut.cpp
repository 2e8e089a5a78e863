/*
 * Keeps the stored key binding, the grabbed global key and the state shown to the user in
 * agreement. Changes of the stored value lead to apply(), which reads the binding back, hands it
 * to GlobalShortcut and emits changed(). A grab may be answered later, in which case the
 * bindingReady and bindingFailed handlers complete the state that apply() left open. While
 * suspended, apply() still follows the stored binding but grabs nothing.
 */
#include "Brindlewick/shell/settings/CaptureShortcut.h"

#include "Brindlewick/store/BWSettingsKeys.h"
#include "platform/GlobalShortcut.h"
#include "platform/UserDefaults.h"

#include <algorithm>

#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>

QKeySequence CaptureShortcut::defaultBinding()
{
    return GlobalShortcut::defaultBinding();
}

QKeySequence CaptureShortcut::storedBinding(const platform::UserDefaults& defaults)
{
    // Missing and empty mean different things: no value gives the default, an empty one says that
    // the user removed the shortcut. Text that doesn't parse falls back to the default too.
    const std::optional<QString> stored = defaults.string(BWSettingsKey::quickCaptureShortcut);
    if (!stored)
        return defaultBinding();
    if (stored->isEmpty())
        return {};
    const QKeySequence parsed = QKeySequence::fromString(*stored, QKeySequence::PortableText);
    if (parsed.isEmpty() || parsed[0].key() == Qt::Key_unknown)
        return defaultBinding();
    // A sequence of several chords is cut to its first: "Ctrl+K, Ctrl+C" gives Ctrl+K.
    return QKeySequence(parsed[0]);
}

void CaptureShortcut::storeBinding(platform::UserDefaults& defaults, const QKeySequence& binding)
{
    const QString text = binding.isEmpty() ? QString() : QKeySequence(binding[0]).toString(QKeySequence::PortableText);
    // A missing value doesn't equal an empty text, so removing the shortcut is written down even
    // when nothing was stored before.
    if (defaults.string(BWSettingsKey::quickCaptureShortcut) == text)
        return;
    defaults.setValue(BWSettingsKey::quickCaptureShortcut, text);
}

void CaptureShortcut::choose(const QKeySequence& chord)
{
    const QKeySequence binding = chord.isEmpty() ? QKeySequence() : QKeySequence(chord[0]);
    // A failure here is logged and no more: the binding is still stored and grabbed below.
    if (!m_shortcut->recordInDesktop(binding))
        qWarning("Brindlewick: the capture shortcut %s could not be recorded: %s",
                 qPrintable(binding.toString(QKeySequence::PortableText)), qPrintable(m_shortcut->errorString()));
    storeBinding(m_defaults, binding);
    // Stored unchanged (the desktop's list may still have changed).
    apply();
}

bool CaptureShortcut::isWindowKey(QKeyCombination chord)
{
    // The usual keys, whatever the desktop's own key scheme adds to them.
    for (const QKeyCombination usual : {QKeyCombination(Qt::ControlModifier, Qt::Key_W),
                                        QKeyCombination(Qt::ControlModifier, Qt::Key_Q), QKeyCombination(Qt::Key_Escape)}) {
        if (chord == usual)
            return true;
    }
    for (const auto standard : {QKeySequence::Close, QKeySequence::Quit, QKeySequence::Cancel}) {
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(standard);
        if (std::ranges::any_of(bindings, [chord](const QKeySequence& binding) {
                // Bindings of more than one chord are passed over, as their first chord alone
                // closes nothing.
                return binding.count() == 1 && binding[0] == chord;
            }))
            return true;
    }
    return false;
}

bool CaptureShortcut::isUsable(QKeyCombination chord)
{
    const int key = chord.key();
    if (key == Qt::Key_unknown || key == 0 || isWindowKey(chord))
        return false;
    // Tested after the window keys, so a function key that the desktop uses for closing or
    // quitting is still refused.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return true;
    // Shift alone doesn't count: Shift+A is refused, Ctrl+Shift+A accepted.
    return chord.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

QString CaptureShortcut::describe(const QKeySequence& binding)
{
    return binding.toString(QKeySequence::NativeText);
}

CaptureShortcut& CaptureShortcut::shared()
{
    static QPointer<CaptureShortcut> shortcut;
    // The pointer becomes null when aboutToQuit deletes the object, so a later call makes a new
    // one instead of returning a dangling reference.
    if (!shortcut) {
        QCoreApplication* application = QCoreApplication::instance();
        shortcut = new CaptureShortcut(platform::UserDefaults::standard(), application);
        // The grab is let go while the window system's connection still
        // exists: the application's children go only after it has closed.
        if (application)
            connect(application, &QCoreApplication::aboutToQuit, shortcut, [] { delete shortcut.data(); });
    }
    return *shortcut;
}

CaptureShortcut::CaptureShortcut(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_shortcut(new GlobalShortcut(this))
{
    connect(m_shortcut, &GlobalShortcut::activated, this, &CaptureShortcut::activated);
    // Through the desktop portal a binding is only asked for at first; the
    // answer comes later and may be a refusal.
    connect(m_shortcut, &GlobalShortcut::bindingReady, this, [this] {
        m_inForce = m_shortcut->isActive();
        m_error.clear();
        Q_EMIT changed();
    });
    connect(m_shortcut, &GlobalShortcut::bindingFailed, this, [this](const QString& error) {
        m_inForce = false;
        m_error = error;
        qWarning("Brindlewick: the capture shortcut %s is not available: %s",
                 qPrintable(m_binding.toString(QKeySequence::PortableText)), qPrintable(m_error));
        Q_EMIT changed();
    });
    // Follows changes from whatever part of the program writes the value. The apply() below emits
    // changed() before a caller can connect to it, so users of this class have to read the state
    // once themselves.
    m_defaults.observe(BWSettingsKey::quickCaptureShortcut, this, [this] { apply(); });
    apply();
}

CaptureShortcut::~CaptureShortcut() = default;

QString CaptureShortcut::description() const
{
    return m_inForce ? describe(m_binding) : QString();
}

void CaptureShortcut::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    // Set before apply() is called, which returns early while the flag is on.
    m_suspended = suspended;
    if (suspended)
        m_shortcut->setBinding({});
    else
        apply();
}

void CaptureShortcut::apply()
{
    // Read even while suspended, so that binding() gives a newly chosen shortcut at once.
    m_binding = storedBinding(m_defaults);
    if (m_suspended) {
        // Grabbed again, with this binding, when the recorder lets go.
        Q_EMIT changed();
        return;
    }
    if (m_binding.isEmpty()) {
        m_shortcut->setBinding({});
        m_inForce = false;
        m_error.clear();
    } else {
        // When the portal has yet to answer, this is true while isActive() is false: not in force,
        // but without an error. One of the two signal handlers then settles it.
        const bool taken = m_shortcut->setBinding(m_binding);
        // Taken, or (through the portal) asked for and not yet answered.
        m_inForce = taken && m_shortcut->isActive();
        m_error = taken ? QString() : m_shortcut->errorString();
        if (!taken)
            qWarning("Brindlewick: the capture shortcut %s is not available: %s",
                     qPrintable(m_binding.toString(QKeySequence::PortableText)), qPrintable(m_error));
    }
    Q_EMIT changed();
}
