#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

class GlobalShortcut;

namespace platform {
class UserDefaults;
}

// The application's one global shortcut, `quickCapture`, which toggles the
// capture panel from any application. The user's binding lives in the user
// defaults; this object grabs it at start and again whenever the stored
// value changes (the settings window's recorder writes it), and tells every
// hint what is in force.
class CaptureShortcut : public QObject {
    Q_OBJECT
public:
    // The shortcut's name, under which its binding is kept.
    static inline const QString name = QStringLiteral("quickCapture");

    // Ctrl+Alt+Space until the user chooses another one.
    static QKeySequence defaultBinding();
    // The user's binding, one key chord: the default while nothing (or
    // nothing readable) is stored, empty when the user removed it.
    static QKeySequence storedBinding(const platform::UserDefaults& defaults);
    // Stores the first chord of `binding` (empty: no shortcut at all).
    static void storeBinding(platform::UserDefaults& defaults, const QKeySequence& binding);
    // The user chose `chord` in the settings (empty: removed the shortcut):
    // stored, and where the desktop keeps global keys in its own shortcut
    // list, written there too. Only this writes to the desktop's list, so
    // nothing lands there but by the user's choice.
    void choose(const QKeySequence& chord);
    // Whether a chord is fit to be taken from every application: it needs
    // Ctrl, Alt or Super, except for the function keys, so that a plain
    // letter or Space is never taken away from the user's typing; and it is
    // none of the keys that close windows and quit applications.
    static bool isUsable(QKeyCombination chord);
    // The desktop's keys for closing a window, quitting and cancelling
    // (Ctrl+W, Ctrl+Q, Esc), which every application needs for itself.
    static bool isWindowKey(QKeyCombination chord);
    // How menus and hints write a binding ("Ctrl+Alt+Space").
    static QString describe(const QKeySequence& binding);

    // The process's shortcut on the standard defaults, made on first use
    // (after the application object) and kept until the application is
    // about to quit.
    static CaptureShortcut& shared();

    // Grabs the stored binding at once. Nothing is grabbed and `errorString`
    // says why when the desktop offers no global keys.
    explicit CaptureShortcut(platform::UserDefaults& defaults, QObject* parent = nullptr);
    ~CaptureShortcut() override;

    // The user's binding, whether or not the grab succeeded.
    QKeySequence binding() const { return m_binding; }
    // Whether the binding is grabbed, so that the key reaches us.
    bool isInForce() const { return m_inForce; }
    // The readable binding in force; empty when none is.
    QString description() const;
    // Why the user's binding is not in force; empty when it is (or when the
    // user has no binding).
    QString errorString() const { return m_error; }

    // While suspended, the key is not grabbed, so that the settings
    // recorder can receive it (and record it again) like any other key.
    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

Q_SIGNALS:
    // The key went down; `timestamp` is the window system's time of the
    // press, which lets the panel that it opens take the focus.
    void activated(quint32 timestamp);
    // The binding, the state of the grab or the error changed.
    void changed();

private:
    void apply();

    platform::UserDefaults& m_defaults;
    GlobalShortcut* m_shortcut;
    QKeySequence m_binding;
    bool m_inForce = false;
    bool m_suspended = false;
    QString m_error;
};
