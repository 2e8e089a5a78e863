#pragma once

#include "Brindlewick/style/palette/GlancePalette.h"

#include <QWidget>
#include <functional>

class GlanceIconButton;
class GlanceText;
class QLabel;
class QLineEdit;
class SendingIndicator;
class TodayGlanceModel;

// The one-line capture at the foot of the glance: a capsule with a plus, the
// text field ("Capture anything"), a state element (the quick-capture
// shortcut's description, the spinning indicator, or "Saved") and the voice
// button; the failure message below it. Return sends through the model; the
// field keeps no state but its focus, so it lives across model changes and
// only refreshes.
class CaptureField : public QWidget {
    Q_OBJECT
public:
    // The readable description of the quick-capture shortcut, or empty when
    // none is set.
    using ShortcutHint = std::function<QString()>;

    static constexpr int rowHeight = 40;
    // The widget reaches this far beyond the capsule on the left, top and right.
    static constexpr int ringMargin = 3;
    // The typed text's opacity while the capture is being sent.
    static constexpr qreal disabledOpacity = 0.45;
    // The voice button's fill under the pointer, and how long "Saved" fades in.
    static constexpr qreal voiceHoverOpacity = 0.85;
    static constexpr int savedFadeMilliseconds = 150;

    CaptureField(TodayGlanceModel& model, const GlancePalette& palette, ShortcutHint hint, QWidget* parent = nullptr);

    void setGlancePalette(const GlancePalette& palette);
    // Brings every element in line with the model.
    void refresh();

    QLineEdit* lineEdit() const { return m_edit; }
    bool showsHint() const;
    // Whether "Saved" shows (not while it fades out).
    bool showsSaved() const;
    QWidget* savedLabel() const { return m_saved; }
    SendingIndicator* indicator() const { return m_indicator; }
    GlanceIconButton* voiceButton() const { return m_voice; }
    GlanceText* errorLine() const { return m_error; }
    bool showsFocusRing() const;
    // Whether the field shows its sending look: the typed text dimmed.
    bool showsSaving() const { return m_showsSaving; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    TodayGlanceModel& m_model;
    GlancePalette m_palette;
    ShortcutHint m_hint;
    QWidget* m_row;
    QLineEdit* m_edit;
    QLabel* m_hintLabel;
    QWidget* m_plus;
    QWidget* m_saved;
    QWidget* m_savedMark;
    GlanceText* m_savedText;
    SendingIndicator* m_indicator = nullptr;
    GlanceIconButton* m_voice;
    GlanceText* m_error;
    bool m_showsSaving = false;
    // "Saved" is fading out.
    bool m_savedLeaving = false;
};
