#pragma once

#include "Brindlewick/style/palette/GlanceTheme.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

class QuickCaptureModel;

// The editor of the capture panel: plain text kept in step with the model's
// text both ways, its height fitted to the text between 24 and 192 (beyond
// that it scrolls, without a scroll bar), the focus taken on each of the
// model's focus requests, Return submitting, pastes offered to the model
// first, and text, caret, placeholder and selection in the theme's colours.
class CaptureTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 24;
    static constexpr int maximumHeight = 192;

    // A used height fitted: rounded up to a whole point, kept in 24..192.
    static int fittedHeight(qreal usedHeight);

    explicit CaptureTextView(QuickCaptureModel* model, GlanceTheme theme, QWidget* parent = nullptr);

    // The editor's height as last fitted; the capture view frames it so.
    int fitHeight() const { return m_height; }
    GlanceTheme theme() const { return m_theme; }
    void setTheme(GlanceTheme theme);
    // The colour the caret is drawn in (the theme's accent).
    QColor caretColor() const;
    bool isComposing() const { return m_composing; }

    // Run by Return; defaults to the model's submit (nothing once it is gone).
    std::function<void()> onSubmit;
    // Offered every paste first; true when it took the paste. Defaults to the
    // model's paste (false once it is gone).
    std::function<bool(const QMimeData&)> onPaste;

Q_SIGNALS:
    // The fitted height changed by more than half a point.
    void fitHeightChanged(int height);
    // Esc with no composition in progress: the panel's cancel handling.
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void syncFromModel();
    void followFocusRequest();
    void refit();
    void focusEditor();
    void applyTheme();

    QPointer<QuickCaptureModel> m_model;
    GlanceTheme m_theme;
    int m_height = minimumHeight;
    qint64 m_lastFocusRequest = -1;
    bool m_composing = false;
    bool m_applyingModel = false;
};
