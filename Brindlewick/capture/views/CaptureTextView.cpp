#include "Brindlewick/capture/views/CaptureTextView.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <cmath>

int CaptureTextView::fittedHeight(qreal usedHeight)
{
    return std::clamp(int(std::ceil(usedHeight)), minimumHeight, maximumHeight);
}

CaptureTextView::CaptureTextView(QuickCaptureModel* model, GlanceTheme theme, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_model(model)
    , m_theme(theme)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setUndoRedoEnabled(true);
    setFont(glanceSansFont(17));
    setPlaceholderText(tr("What's on your mind?"));
    setAccessibleName(tr("Capture"));
    // Qt paints the caret in the text colour; this view draws its own.
    setCursorWidth(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_height);
    // Drops over the editor go to the card around it, which takes files only.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);

    onSubmit = [model = m_model] {
        if (model)
            model->submit();
    };
    onPaste = [model = m_model](const QMimeData& data) { return model && model->paste(data); };

    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_applyingModel)
            return;
        if (m_model)
            m_model->setText(toPlainText());
        refit();
    });
    // Keep the caret visible while it blinks and moves.
    connect(this, &QPlainTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
    if (m_model) {
        connect(m_model, &QuickCaptureModel::textChanged, this, &CaptureTextView::syncFromModel);
        connect(m_model, &QuickCaptureModel::focusRequestChanged, this, &CaptureTextView::followFocusRequest);
    }
    applyTheme();
    syncFromModel();
    followFocusRequest();
}

void CaptureTextView::setTheme(GlanceTheme theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    applyTheme();
}

QColor CaptureTextView::caretColor() const
{
    return GlancePalette{m_theme}.accent();
}

void CaptureTextView::applyTheme()
{
    const GlancePalette palette{m_theme};
    QPalette colours = this->palette();
    QColor selection = palette.accent();
    selection.setAlphaF(0.25f);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Text, palette.primaryText());
        colours.setColor(group, QPalette::PlaceholderText, palette.secondaryText());
        colours.setColor(group, QPalette::Highlight, selection);
        // Selected text keeps its own colour: only a background is added.
        colours.setColor(group, QPalette::HighlightedText, palette.primaryText());
        colours.setColor(group, QPalette::Base, Qt::transparent);
    }
    if (colours == this->palette())
        return;
    setPalette(colours);
    viewport()->update();
}

void CaptureTextView::syncFromModel()
{
    if (!m_model || m_model->text() == toPlainText())
        return;
    // A change that did not come from the editor (the model cleared the
    // text after a delivery): take it without echoing it back.
    m_applyingModel = true;
    setPlainText(m_model->text());
    moveCursor(QTextCursor::End);
    m_applyingModel = false;
    QTimer::singleShot(0, this, &CaptureTextView::refit);
}

void CaptureTextView::followFocusRequest()
{
    if (!m_model || m_model->focusRequest() == m_lastFocusRequest)
        return;
    m_lastFocusRequest = m_model->focusRequest();
    QTimer::singleShot(0, this, &CaptureTextView::focusEditor);
}

void CaptureTextView::focusEditor()
{
    if (window())
        setFocus(Qt::OtherFocusReason);
    moveCursor(QTextCursor::End);
}

void CaptureTextView::refit()
{
    qreal used = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        used += document()->documentLayout()->blockBoundingRect(block).height();
    const int fitted = fittedHeight(used);
    if (std::abs(fitted - m_height) <= 0.5)
        return;
    m_height = fitted;
    setFixedHeight(m_height);
    ensureCursorVisible();
    Q_EMIT fitHeightChanged(m_height);
}

void CaptureTextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width rewraps the lines.
    refit();
}

void CaptureTextView::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && m_composing) {
        // The input method owns Return while it composes: no submit, no line.
        event->accept();
        return;
    }
    if (isReturn) {
        if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) {
            textCursor().insertText(QStringLiteral("\n"));
        } else if (onSubmit) {
            onSubmit();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && !m_composing) {
        event->accept();
        Q_EMIT cancelRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CaptureTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // Marked (uncommitted) text is the input method's: Return and Esc go to
    // it while a composition is open.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

bool CaptureTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasUrls() || source->hasImage() || QPlainTextEdit::canInsertFromMimeData(source);
}

void CaptureTextView::insertFromMimeData(const QMimeData* source)
{
    if (onPaste && onPaste(*source))
        return;
    // Styled text is always pasted as plain text.
    if (source->hasText())
        textCursor().insertText(source->text());
}

void CaptureTextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    viewport()->update();
}

void CaptureTextView::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus() || isReadOnly())
        return;
    // The caret in the accent colour, two pixels wide, where Qt would draw it.
    QPainter painter(viewport());
    const QRect caret = cursorRect();
    painter.fillRect(QRect(caret.left(), caret.top(), 2, caret.height()), caretColor());
}
