/*
 * Lays out the capture row and the error line once, then mirrors the model into them. Typing goes
 * to the model as it happens, Return submits it and the voice button toggles the quick capture;
 * the outcome shows when refresh() copies the model's phase, text and message back. restyle()
 * applies the colours and depends on the palette and on the saving flag that refresh() sets. The
 * capsule and the focus ring are painted by this widget, behind its children.
 */
#include "Brindlewick/glance/views/CaptureField.h"

#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/glance/views/GlanceFade.h"
#include "Brindlewick/glance/views/GlanceText.h"
#include "Brindlewick/glance/views/SendingIndicator.h"
#include "Brindlewick/style/buttons/GlanceIconButton.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

// A small fixed-size painter of one symbol (the plus, the saved check mark).
class SymbolView : public QWidget {
public:
    SymbolView(QString symbol, int size, QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_colour(std::move(colour))
    {
        setFixedSize(size, size);
    }
    void setColour(const QColor& colour)
    {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        GlanceIcons::paint(painter, rect(), m_symbol, m_colour);
    }

private:
    QString m_symbol;
    QColor m_colour;
};

} // namespace

CaptureField::CaptureField(TodayGlanceModel& model, const GlancePalette& palette, ShortcutHint hint, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_palette(palette)
    , m_hint(std::move(hint))
{
    auto* column = new QVBoxLayout(this);
    // Room for the focus ring, 3 px outside the capsule.
    column->setContentsMargins(ringMargin, ringMargin, ringMargin, 0);
    column->setSpacing(6);

    m_row = new QWidget(this);
    m_row->setFixedHeight(rowHeight);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(16, 0, 5 - 3, 0); // the voice button brings its 3 px ring margin
    row->setSpacing(10);

    m_plus = new SymbolView(QStringLiteral("plus"), 13, palette.secondaryText(), m_row);
    row->addWidget(m_plus);

    m_edit = new QLineEdit(m_row);
    m_edit->setFrame(false);
    m_edit->setFont(glanceSansFont(14));
    m_edit->setPlaceholderText(tr("Capture anything"));
    m_edit->setAccessibleName(tr("Capture anything"));
    // The focus ring is drawn in paintEvent(), so the native one on macOS is turned off.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);

    m_hintLabel = new QLabel(m_row);
    m_hintLabel->setFont(glanceMonoFont(11));
    row->addWidget(m_hintLabel);

    m_saved = new QWidget(m_row);
    auto* saved = new QHBoxLayout(m_saved);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(4);
    m_savedMark = new SymbolView(QStringLiteral("checkmark"), 12, palette.accent(), m_saved);
    saved->addWidget(m_savedMark);
    m_savedText = new GlanceText(tr("Saved"), glanceSansFont(12, QFont::Medium), palette.accent(), 1, m_saved);
    saved->addWidget(m_savedText);
    row->addWidget(m_saved);

    m_indicator = new SendingIndicator(std::nullopt, 5, palette, m_row);
    row->addWidget(m_indicator);

    m_voice = new GlanceIconButton(QStringLiteral("mic"), 13, 30, palette.primaryFill(), palette.primaryFill(),
                                   palette.onPrimaryFill(), palette, m_row);
    m_voice->setFocusPolicy(Qt::StrongFocus);
    m_voice->setAccessibleName(tr("Voice capture"));
    m_voice->setToolTip(tr("Voice capture"));
    row->addWidget(m_voice);

    column->addWidget(m_row);

    m_error = new GlanceText(QString(), glanceSansFont(12), palette.danger(), 1, this);
    auto* errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(16, 0, 0, 0);
    errorRow->addWidget(m_error);
    column->addLayout(errorRow);

    // textEdited fires for the user's edits only, so the setText() in refresh() is not sent back
    // to the model.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setCaptureText(text); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { m_model.submitCapture(); });
    connect(m_voice, &QAbstractButton::clicked, this, [this] { m_model.actions().toggleQuickCapture(); });

    // Both run last because they touch the children made above. refresh() restyles only when the
    // saving look changes, so the first colouring needs its own call.
    restyle();
    refresh();
}

void CaptureField::setGlancePalette(const GlancePalette& palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    restyle();
    update();
}

void CaptureField::restyle()
{
    QPalette colours = m_edit->palette();
    QColor text = m_palette.primaryText();
    // The opacity is worked out from the palette's colour each time, so repeated calls do not dim
    // the text further: an opaque colour goes to 0.45 and stays there.
    if (m_showsSaving)
        text.setAlphaF(text.alphaF() * disabledOpacity);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::PlaceholderText, m_palette.secondaryText());
    // The capsule is painted underneath the line edit, and an opaque background here would cover
    // it.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    m_edit->setPalette(colours);
    m_hintLabel->setStyleSheet(QString());
    QPalette hintColours = m_hintLabel->palette();
    hintColours.setColor(QPalette::WindowText, m_palette.secondaryText());
    m_hintLabel->setPalette(hintColours);
    m_error->setColour(m_palette.danger());
    m_voice->setGlancePalette(m_palette);
    // Under the pointer the voice button's fill shows at 0.85.
    QColor hoverFill = m_palette.primaryFill();
    hoverFill.setAlphaF(hoverFill.alphaF() * voiceHoverOpacity);
    m_voice->setColours({m_palette.primaryFill(), hoverFill, m_palette.onPrimaryFill()});
    // The members are plain QWidget pointers because SymbolView is local to this file. The
    // constructor stores nothing but SymbolView objects in them, which makes the casts valid.
    static_cast<SymbolView*>(m_plus)->setColour(m_palette.secondaryText());
    static_cast<SymbolView*>(m_savedMark)->setColour(m_palette.accent());
    m_savedText->setColour(m_palette.accent());
}

void CaptureField::refresh()
{
    using Phase = TodayGlanceModel::CaptureState::Phase;
    const auto& state = m_model.captureState();
    // setText() moves the cursor to the end, so it runs only when the texts differ; otherwise a
    // refresh while typing would disturb an edit in the middle of the text.
    if (m_edit->text() != m_model.captureText())
        m_edit->setText(m_model.captureText());
    // While the capture is sent the field looks disabled but keeps the
    // keyboard: disabling it would hand the focus on to the voice button,
    // where the next space typed would press it. What is typed meanwhile
    // stays in the field (the model keeps a text that changed while saving).
    const bool saving = state.phase == Phase::saving;
    if (saving != m_showsSaving) {
        m_showsSaving = saving;
        restyle();
    }

    // Calling an empty std::function throws, so a missing callback counts as an empty hint.
    const QString hint = m_hint ? m_hint() : QString();
    const bool showsHint = (state.phase == Phase::idle || state.phase == Phase::failed)
        && m_model.captureText().isEmpty() && !hint.isEmpty();
    m_hintLabel->setText(hint);
    m_hintLabel->setAccessibleName(tr("Quick capture shortcut %1").arg(hint));
    m_hintLabel->setVisible(showsHint);
    // "Saved" fades in, and out before it goes.
    const bool saved = state.phase == Phase::saved;
    if (saved) {
        // A fade starts only when "Saved" is hidden or on its way out, so further refreshes in the
        // saved phase do not restart it.
        if (m_saved->isHidden() || m_savedLeaving)
            fadeWidget(m_saved, 0, 1, savedFadeMilliseconds);
        // A fade stopped before its end does not emit finished, so the flag of an interrupted
        // fade-out has to be cleared here.
        m_savedLeaving = false;
        m_saved->setVisible(true);
    } else if (m_saved->isVisible() && !m_savedLeaving) {
        // While the flag is set, further refreshes neither restart the fade-out nor hide the
        // widget early.
        m_savedLeaving = true;
        connect(fadeWidget(m_saved, 1, 0, savedFadeMilliseconds), &QAbstractAnimation::finished, m_saved, [this] {
            if (m_savedLeaving)
                m_saved->hide();
            m_savedLeaving = false;
        });
    } else if (!m_savedLeaving) {
        // Reached when the widget is not visible, for example because its window is hidden, so
        // there is nothing to fade. The explicit hide also keeps it from appearing when the parent
        // is first shown.
        m_saved->hide();
    }
    m_indicator->setVisible(state.phase == Phase::saving);

    m_error->setText(state.phase == Phase::failed ? state.message : QString());
    m_error->setVisible(state.phase == Phase::failed);
}

bool CaptureField::showsHint() const
{
    // isHidden() reports the label's own flag, so the answer holds even while the window is not
    // shown, when isVisible() would be false.
    return !m_hintLabel->isHidden();
}

bool CaptureField::showsSaved() const
{
    return !m_saved->isHidden() && !m_savedLeaving;
}

bool CaptureField::showsFocusRing() const
{
    return m_edit->hasFocus();
}

bool CaptureField::eventFilter(QObject* watched, QEvent* event)
{
    // The focus changes on the line edit but the ring is painted by this widget, which therefore
    // has to repaint. The event is only observed, not consumed.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void CaptureField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(m_row->geometry());
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_palette.hoverFill());
    painter.drawRoundedRect(capsule, radius, radius);
    if (showsFocusRing()) {
        // 2 px inside an outline 3 px outside the capsule.
        const QRectF ring = capsule.adjusted(-2, -2, 2, 2);
        painter.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on its path, so it covers 1 to 3 px outside the capsule and just
        // fits ringMargin. The 40 px row gives a ring path 44 px high with a radius of 22.
        painter.setPen(QPen(m_palette.accent(), 2));
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}
