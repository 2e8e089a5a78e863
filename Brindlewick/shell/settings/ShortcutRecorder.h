#pragma once

#include <QKeySequenceEdit>

// The field that records a global shortcut: one key chord, taken as soon as
// its key goes down (Qt's own editor would wait for up to four chords), and a
// clear button that removes the shortcut. It records only once the user has
// moved into it (a click, Tab or Shift+Tab) and until a chord is taken or the
// focus leaves; meanwhile keys pass to the window (Esc, Ctrl+W, Tab). A chord
// that `CaptureShortcut::isUsable` refuses leaves the shown binding as it was.
class ShortcutRecorder : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

    // Shows `binding` without reporting it as recorded.
    void showBinding(const QKeySequence& binding);
    bool isRecording() const { return m_recording; }

Q_SIGNALS:
    // The user recorded `chord`; empty when the user cleared the field.
    void recorded(const QKeySequence& chord);
    // The user pressed a chord that cannot serve as a global shortcut.
    void refused(const QKeySequence& chord);
    // The field is waiting for keys (clicked or tabbed into) or stopped waiting;
    // the shortcut's grab is let go meanwhile, so its keys reach the field.
    void recordingChanged(bool recording);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setRecording(bool recording);

    QKeySequence m_shown;
    bool m_recording = false;
    bool m_showing = false;
    bool m_pressing = false;
};
