#include "Brindlewick/shell/settings/ShortcutRecorder.h"

#include "Brindlewick/shell/settings/CaptureShortcut.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L
        || key == Qt::Key_Hyper_R || key == Qt::Key_unknown || key == 0;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent)
    : QKeySequenceEdit(parent)
{
    setClearButtonEnabled(true);
    if (auto* line = findChild<QLineEdit*>()) {
        // Clicks land on the editor's inner line edit.
        line->installEventFilter(this);
        // Its clear button empties it: the user removes the shortcut. (The
        // editor empties it too when a key starts a recording.)
        connect(line, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text.isEmpty() && !m_showing && !m_pressing && !m_shown.isEmpty()) {
                m_shown = {};
                Q_EMIT recorded({});
            }
        });
    }
    // Modifiers pressed and let go without a key leave the editor empty:
    // the binding is unchanged, so show it again.
    connect(this, &QKeySequenceEdit::editingFinished, this, [this] {
        if (keySequence() != m_shown)
            showBinding(m_shown);
    });
}

void ShortcutRecorder::showBinding(const QKeySequence& binding)
{
    m_shown = binding;
    m_showing = true;
    setKeySequence(binding);
    m_showing = false;
}

bool ShortcutRecorder::event(QEvent* event)
{
    // Not recording, the field claims no key: the window's own shortcuts and
    // focus moves act as they would anywhere else.
    if (!m_recording && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress))
        return QWidget::event(event);
    return QKeySequenceEdit::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        event->ignore();
        return;
    }
    m_pressing = true;
    QKeySequenceEdit::keyPressEvent(event);
    m_pressing = false;
    if (isModifierKey(event->key()) || keySequence().isEmpty())
        return;
    // The first chord ends the recording; setting the sequence also stops
    // the editor from waiting for more.
    const QKeyCombination chord = keySequence()[0];
    const QKeySequence previous = m_shown;
    if (CaptureShortcut::isUsable(chord)) {
        showBinding(QKeySequence(chord));
        // Stored first, so that the grab that comes back is the new one.
        Q_EMIT recorded(m_shown);
        setRecording(false);
    } else {
        showBinding(previous);
        Q_EMIT refused(QKeySequence(chord));
    }
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the field, focused or not, asks to record again.
    if (event->type() == QEvent::MouseButtonPress)
        setRecording(true);
    return QKeySequenceEdit::eventFilter(watched, event);
}

void ShortcutRecorder::focusInEvent(QFocusEvent* event)
{
    // Only the user's own move into the field asks to record. The window
    // coming to the front hands the field its focus back, which is no such
    // wish: the shortcut stays grabbed meanwhile.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        setRecording(true);
    QKeySequenceEdit::focusInEvent(event);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    setRecording(false);
    QKeySequenceEdit::focusOutEvent(event);
}

void ShortcutRecorder::setRecording(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    Q_EMIT recordingChanged(recording);
}
