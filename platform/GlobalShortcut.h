#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>

// A key combination that reaches the application from any other one. On X11
// the key is grabbed on the root window, once for each state of Caps Lock
// and Num Lock, so that the locks do not hide it. Elsewhere (no X11
// connection) nothing is grabbed and `setBinding` reports why; the
// "brindlewick://capture/new" link remains for the desktop's own settings.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    // Ctrl+Alt+Space: Alt+Space is the window menu of the usual desktops.
    static QKeySequence defaultBinding() { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space); }

    explicit GlobalShortcut(QObject* parent = nullptr);
    ~GlobalShortcut() override;

    // Releases the old binding and grabs `binding` (its first key only).
    // False, with `errorString`, when the key cannot be grabbed: another
    // program holds it, the key has no key code here, or there is no X11.
    bool setBinding(const QKeySequence& binding);
    QKeySequence binding() const { return m_binding; }
    bool isActive() const;
    QString errorString() const { return m_error; }

Q_SIGNALS:
    // The key went down; `timestamp` is the X server's time of the press,
    // for the window manager to let the shown window take the focus.
    void activated(quint32 timestamp);

private:
    class Grab;
    std::unique_ptr<Grab> m_grab;
    QKeySequence m_binding;
    QString m_error;
};
