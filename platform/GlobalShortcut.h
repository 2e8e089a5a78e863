#pragma once

#include <QDBusConnection>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>

class DesktopShortcutList;
class GlobalShortcutPortal;

// A key combination that reaches the application from any other one. On
// GNOME on Wayland, which offers applications no global keys (an X11 grab
// there sees only keys meant for X11 windows), the key is an entry in the
// desktop's own list of custom shortcuts that runs the application with
// "brindlewick://capture/new" (DesktopShortcutList): written only when the
// user chooses the key (`recordInDesktop`), and in force while the entry
// holds it; the link reaches the running instance, so `activated` is not
// emitted. On X11 the key is grabbed on the root window, once for each
// state of Caps Lock and Num Lock, so that the locks do not hide it.
// On Plasma on Wayland (XDG_CURRENT_DESKTOP names KDE), where such a grab
// too would hear the key only over X11 windows, and without an X11
// connection, the desktop portal's GlobalShortcuts is asked
// on the session bus (the desktop may ask the user and bind another key);
// where none serves, `setBinding` or `bindingFailed` says why, and the
// link remains for the desktop's own settings.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    // Ctrl+Alt+Space: Alt+Space is the window menu of the usual desktops.
    static QKeySequence defaultBinding() { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space); }

    enum class Backend { none, x11, portal, desktopList };

    // The desktop's list on GNOME on Wayland, else X11 when the application
    // runs on it outside Plasma on Wayland, else the portal on `bus`.
    explicit GlobalShortcut(QObject* parent = nullptr);
    explicit GlobalShortcut(QDBusConnection bus, QObject* parent = nullptr);
    ~GlobalShortcut() override;

    Backend backend() const;

    // Releases the old binding and takes `binding` (its first key only).
    // False, with `errorString`, when the key cannot be taken: another
    // program holds it, the key has no name or key code here, or there is
    // neither X11 nor a session bus. Through the portal the answer comes
    // later: true means asked, and `isActive` turns true once bound, or
    // `bindingFailed` reports the refusal.
    // With the desktop's list nothing is written: true when our entry
    // holds `binding`, else false with `errorString`.
    bool setBinding(const QKeySequence& binding);
    // The user chose `binding` (empty: no shortcut). With the desktop's list
    // our entry there is written with it, or removed; false when that
    // failed. Nothing to do (true) with the other backends.
    bool recordInDesktop(const QKeySequence& binding);
    QKeySequence binding() const { return m_binding; }
    bool isActive() const;
    QString errorString() const { return m_error; }

Q_SIGNALS:
    // The key went down; `timestamp` is the X server's time of the press,
    // for the window manager to let the shown window take the focus.
    // Through the portal there is no X server time: 0.
    void activated(quint32 timestamp);
    // The portal bound the key, or the desktop's list came to hold it
    // (`isActive` is now true).
    void bindingReady();
    // The portal refused or could not take the binding, or the desktop's
    // list no longer holds it; also `errorString`.
    void bindingFailed(const QString& error);

private:
    class Grab;
    std::unique_ptr<Grab> m_grab;
    GlobalShortcutPortal* m_portal = nullptr;
    DesktopShortcutList* m_desktopList = nullptr;
    bool m_listHolds = false;
    QKeySequence m_binding;
    QString m_error;
};
