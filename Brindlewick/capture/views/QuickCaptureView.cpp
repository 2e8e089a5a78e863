/*
 * Builds the capture card and keeps it in step with the model. The widgets are created once; after
 * that the model's signals lead to refresh, refreshChips or refreshRecording, which read the model
 * again and set the widgets from it. Clicks, chip callbacks and dropped files go the other way, as
 * calls on the model. Both refresh and refreshChips end in refitHeight, which fixes the height the
 * content needs at the card's constant width and reports a new one through heightChanged.
 */
#include "Brindlewick/capture/views/QuickCaptureView.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/views/AttachmentChip.h"
#include "Brindlewick/capture/views/CaptureDurationText.h"
#include "Brindlewick/capture/views/CaptureIconButton.h"
#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/capture/views/ChipFlowLayout.h"
#include "Brindlewick/capture/views/ChipThumbnails.h"
#include "Brindlewick/capture/views/Waveform.h"
#include "Brindlewick/style/brand/VozodeMarkView.h"
#include "Brindlewick/style/buttons/GlanceShape.h"
#include "Brindlewick/style/buttons/GlanceTextButton.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/icons/GlanceIcons.h"
#include "Brindlewick/style/palette/BrandPalette.h"
#include "Brindlewick/style/palette/GlancePalette.h"
#include "Brindlewick/style/theme/ApplicationPalette.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The round save button: primary fill when there is something to save,
// else the hover fill; an arrow, or a turning arc while saving.
class SaveButton : public QAbstractButton {
public:
    static constexpr int diameter = 30;

    SaveButton(GlancePalette palette, QWidget* parent)
        : QAbstractButton(parent)
        , m_palette(palette)
    {
        setFixedSize(diameter, diameter);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QuickCaptureView::tr("Save (Return)"));
        setAccessibleName(QuickCaptureView::tr("Save capture"));
        m_spin.setInterval(50);
        connect(&m_spin, &QTimer::timeout, this, [this] {
            // At 30 degrees every 50 ms a full turn takes 12 steps, or 600 ms.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    void setSaving(bool saving)
    {
        m_saving = saving;
        // The timer runs only while saving, so an idle button causes no repaints. Calling start on
        // a running timer merely restarts its interval, and the angle is kept.
        saving ? m_spin.start() : m_spin.stop();
        update();
    }
    // Both colours hang on the enabled state, which refresh takes from the model's canSubmit.
    QColor fill() const { return isEnabled() ? m_palette.primaryFill() : m_palette.hoverFill(); }
    QColor glyph() const { return isEnabled() ? m_palette.onPrimaryFill() : m_palette.secondaryText(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        painter.drawEllipse(QRectF(rect()));
        if (m_saving) {
            painter.setPen(QPen(glyph(), 2, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // QPainter counts arc angles in sixteenths of a degree, anticlockwise, so the negated
            // start makes the arc turn clockwise. The span of 270 degrees leaves a quarter open,
            // and the 9-point inset leaves a 12-point circle in the 30-point button.
            painter.drawArc(QRectF(rect()).adjusted(9, 9, -9, -9), -m_angle * 16, 270 * 16);
        } else {
            const QRectF arrow(QRectF(rect()).center() - QPointF(6.5, 6.5), QSizeF(13, 13));
            GlanceIcons::paint(painter, arrow, QStringLiteral("arrow.up"), glyph(), QFont::DemiBold);
        }
    }

private:
    GlancePalette m_palette;
    QTimer m_spin;
    int m_angle = 0;
    bool m_saving = false;
};

// Paints the card's border over everything inside it: a 1-point hairline,
// or a 2-point accent line while a file drag is over the card.
class CardBorder : public QWidget {
public:
    CardBorder(GlancePalette palette, QWidget* parent)
        : QWidget(parent)
        , m_palette(palette)
    {
        // This widget covers the whole card, so without this the controls under it would get no
        // clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setTargeted(bool targeted)
    {
        m_targeted = targeted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal width = m_targeted ? 2 : 1;
        // A pen is centred on its path, so half its width is taken off each side to keep the line
        // inside the widget. The 2-point line moves in by 1, and the corner radius below shrinks
        // by the same 1 to stay parallel to the card's edge.
        const QRectF inside = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.setPen(QPen(m_targeted ? m_palette.accent() : m_palette.hairline(), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(GlanceShape::roundedRect(QuickCaptureView::cornerRadius - width / 2).path(inside));
    }

private:
    GlancePalette m_palette;
    bool m_targeted = false;
};

// "Captured" with a check mark over the whole card after a save.
class SavedOverlay : public QWidget {
public:
    SavedOverlay(GlancePalette palette, QWidget* parent)
        : QWidget(parent)
        , m_palette(palette)
    {
        setAccessibleName(QuickCaptureView::tr("Capture saved"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill hides the controls beneath, and since the overlay does not let mouse events
        // through, they get no clicks while it is visible.
        painter.fillPath(GlanceShape::roundedRect(QuickCaptureView::cornerRadius).path(QRectF(rect())),
                         m_palette.background());
        const QString text = QuickCaptureView::tr("Captured");
        const QFont font = glanceSansFont(14, QFont::Medium);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // Mark of 13, gap of 8, then the text; the group is centred as one. The text therefore
        // starts 21 after `start`, where its rectangle gets 2 points to spare.
        const qreal total = 13 + 8 + textWidth;
        const QPointF start(width() / 2.0 - total / 2, height() / 2.0);
        GlanceIcons::paint(painter, QRectF(start - QPointF(0, 6.5), QSizeF(13, 13)), QStringLiteral("checkmark"),
                           m_palette.accent(), QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(m_palette.primaryText());
        painter.drawText(QRectF(start.x() + 21, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    GlancePalette m_palette;
};

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // A copy of the label's own palette, so that roles other than the text colour stay as
    // inherited.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

QuickCaptureView::QuickCaptureView(QuickCaptureModel* model, GlanceTheme theme, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
    , m_thumbnails(new ChipThumbnails(this))
{
    // Everything inside follows the card's look, not the application's.
    setPalette(theme == GlanceTheme::light ? ApplicationPalette::light() : ApplicationPalette::dark());
    setAcceptDrops(true);
    setFixedWidth(cardWidth);
    // paintEvent fills only the rounded outline; the corners outside it stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Must come before the connections and refreshes below, which use the widgets without testing
    // them for null.
    build();
    if (m_model) {
        // The braces give one element type for all four, so a signal with other parameters cannot
        // join this list.
        for (auto signal : {&QuickCaptureModel::phaseChanged, &QuickCaptureModel::errorChanged,
                            &QuickCaptureModel::preferenceChanged, &QuickCaptureModel::changed})
            connect(m_model, signal, this, &QuickCaptureView::refresh);
        connect(m_model, &QuickCaptureModel::attachmentsChanged, this, &QuickCaptureView::refreshChips);
        connect(m_model, &QuickCaptureModel::recordingTimeChanged, this, &QuickCaptureView::refreshRecording);
        connect(m_model, &QuickCaptureModel::levelsChanged, this, &QuickCaptureView::refreshRecording);
    }
    // The connections report later changes only, so the present state is read once here. Without a
    // model both calls return at once.
    refreshChips();
    refresh();
}

QuickCaptureView::~QuickCaptureView() = default;

// Lays out the input row, chips, error line and hint bar from top to bottom, then wires the
// buttons. What is visible is left to refresh and refreshChips. The saved overlay and the border
// join no layout, so they take no room in the card's height.
void QuickCaptureView::build()
{
    const GlancePalette palette{m_theme};
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    // Input row.
    auto* input = new QHBoxLayout;
    input->setContentsMargins(18, 12, 12, 12);
    input->setSpacing(6);
    auto* mark = new VozodeMarkView(26, BrandPalette{m_theme != GlanceTheme::light}, this);
    mark->setProgress(1);
    mark->setDotOpacity(1);
    input->addWidget(mark);
    input->addSpacing(8);

    // The editor and the recording row have the same stretch in one row. As refresh shows just one
    // of them at a time, the visible one gets all the free width.
    m_editor = new CaptureTextView(m_model, m_theme, this);
    input->addWidget(m_editor, 1);

    m_recordingRow = new QWidget(this);
    m_recordingRow->setMinimumHeight(24);
    auto* recording = new QHBoxLayout(m_recordingRow);
    recording->setContentsMargins(0, 0, 0, 0);
    recording->setSpacing(10);
    auto* dot = new QWidget(m_recordingRow);
    dot->setFixedSize(8, 8);
    // A radius of half the 8-point side makes the square a round dot.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(palette.accent().name()));
    recording->addWidget(dot);
    m_clock = makeLabel(QString(), glanceMonoFont(13), palette.primaryText(), m_recordingRow);
    recording->addWidget(m_clock);
    m_waveform = new Waveform(m_recordingRow);
    m_waveform->setFixedHeight(24);
    m_waveform->setColors(palette.accent(), palette.hairline());
    recording->addWidget(m_waveform, 1);
    m_discard = new CaptureIconButton(QStringLiteral("xmark"), palette.secondaryText(), tr("Discard recording"),
                                      m_recordingRow);
    recording->addWidget(m_discard);
    input->addWidget(m_recordingRow, 1);

    m_attach = new CaptureIconButton(QStringLiteral("paperclip"), palette.secondaryText(), tr("Attach files"), this);
    input->addWidget(m_attach);
    m_record = new CaptureIconButton(QStringLiteral("mic"), palette.secondaryText(), tr("Record a voice note"), this);
    input->addWidget(m_record);
    input->addSpacing(4);
    m_save = new SaveButton(palette, this);
    input->addWidget(m_save);
    card->addLayout(input);

    // Attachment area.
    m_chips = new QWidget(this);
    // refreshChips casts this layout back to ChipFlowLayout without a check, so the two must
    // change together.
    auto* flow = new ChipFlowLayout(8, m_chips);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* chipsPadding = new QVBoxLayout;
    chipsPadding->setContentsMargins(18, 0, 18, 10);
    chipsPadding->addWidget(m_chips);
    card->addLayout(chipsPadding);

    // Error line.
    m_error = makeLabel(QString(), glanceSansFont(12), palette.danger(), this);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(18, 0, 18, 10);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    card->addWidget(m_error);

    // Hint bar (its fill and top line are painted by the card).
    m_hintBar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_hintBar);
    bar->setContentsMargins(18, 8, 18, 8);
    bar->setSpacing(14);
    m_hints = new QHBoxLayout;
    m_hints->setSpacing(14);
    bar->addLayout(m_hints);
    bar->addStretch(1);
    m_signIn =
        new GlanceTextButton(tr("Sign in"), palette.accent(), palette, glanceSansFont(11, QFont::Medium), m_hintBar);
    bar->addWidget(m_signIn);
    card->addWidget(m_hintBar);

    m_saved = new SavedOverlay(palette, this);
    m_border = new CardBorder(palette, this);

    connect(m_attach, &QAbstractButton::clicked, this, [this] {
        // File picking and sign-in are callbacks that may be unset, and calling an empty
        // std::function throws, so each is tested as well as the model.
        if (m_model && m_model->onPickFiles)
            m_model->onPickFiles();
    });
    connect(m_record, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->toggleRecording();
    });
    connect(m_discard, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->discardRecording();
    });
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->submit();
    });
    connect(m_signIn, &QAbstractButton::clicked, this, [this] {
        if (m_model && m_model->onSignIn)
            m_model->onSignIn();
    });
    // The editor grows with its text, and the card has to follow.
    connect(m_editor, &CaptureTextView::fitHeightChanged, this, &QuickCaptureView::refitHeight);
}

// Sets every part that depends on the phase, the error, the preference or the sign-in state. It
// can run at any time and as often as wanted, since it works from the model's present values and
// not from what changed.
void QuickCaptureView::refresh()
{
    if (!m_model)
        return;
    const GlancePalette palette{m_theme};
    using Phase = QuickCaptureModel::Phase;
    const Phase phase = m_model->phase();
    const bool recording = phase == Phase::recording;
    const bool busy = phase == Phase::saving || phase == Phase::saved;

    m_editor->setVisible(!recording);
    m_recordingRow->setVisible(recording);
    m_attach->setVisible(!recording);
    // Attaching needs the editing phase, while the record button just below is off only when busy:
    // during a recording it is the stop button.
    m_attach->setEnabled(phase == Phase::editing);
    m_record->setEnabled(!busy);
    m_record->setSymbol(recording ? QStringLiteral("stop.fill") : QStringLiteral("mic"));
    // The accent has two meanings: a recording is running, or the preference is to start with
    // voice.
    m_record->setColour(recording || m_model->preference().startsWithVoice ? palette.accent()
                                                                           : palette.secondaryText());
    m_record->setLabel(recording ? tr("Stop recording") : tr("Record a voice note"));
    m_save->setEnabled(m_model->canSubmit());
    // The cast holds because build puts a SaveButton here.
    static_cast<SaveButton*>(m_save)->setSaving(phase == Phase::saving);
    m_save->update();

    const auto error = m_model->error();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_signIn->setVisible(!m_model->isSignedIn());
    m_saved->setVisible(phase == Phase::saved);
    // The order of the two raises matters: the overlay goes above the controls, then the border
    // above the overlay, so the card's edge stays visible while "Captured" is shown.
    m_saved->raise();
    m_border->raise();
    refreshHints();
    refreshRecording();
    // Last, because the visibility and texts set above decide the height.
    refitHeight();
}

void QuickCaptureView::refreshRecording()
{
    if (!m_model)
        return;
    const double time = m_model->recordingTime();
    m_clock->setText(captureDurationText(time));
    // The clock and the spoken name both drop the fraction: 65.9 gives "1:05" on the clock and 65
    // seconds here.
    m_recordingRow->setAccessibleName(tr("Recording, %1 seconds").arg(qint64(time)));
    m_waveform->setLevels(m_model->levels());
}

// Matches chips to attachments by id and puts them back in the model's order. With chips A, B, C
// and attachments A, C, D, the chips A and C are used again, D is made, and B is left in `kept` to
// be removed.
void QuickCaptureView::refreshChips()
{
    if (!m_model)
        return;
    // The chips of attachments still there stay as they are; only the new
    // ones are made and the removed ones go.
    auto* flow = static_cast<ChipFlowLayout*>(m_chips->layout());
    QHash<QUuid, AttachmentChip*> kept;
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (auto* chip = qobject_cast<AttachmentChip*>(item->widget()))
            kept.insert(chip->attachment().id, chip);
        // Deleting a layout item does not delete its widget, so the chip lives on in `kept`.
        delete item;
    }
    const QList<CaptureAttachment> attachments = m_model->attachments();
    for (const CaptureAttachment& attachment : attachments) {
        // Taking the chip out of the hash is what makes the leftovers the removed ones. An unknown
        // id gives null.
        AttachmentChip* chip = kept.take(attachment.id);
        // Only a chip whose content was still being read needs the newer attachment.
        if (chip && chip->attachment().contentPending)
            chip->setAttachment(attachment);
        if (!chip) {
            // The callback holds the id and not a position, because positions shift as chips come
            // and go.
            chip = new AttachmentChip(
                attachment, GlancePalette{m_theme},
                [model = m_model, id = attachment.id] {
                    if (model)
                        model->removeAttachment(id);
                },
                m_thumbnails, m_chips);
            // A new child counts as hidden until shown, and the layout item of a hidden widget
            // measures as empty. Shown now, the chip is counted when the height is fitted below.
            chip->show();
        }
        flow->addWidget(chip);
    }
    // A chip may be removed from inside its own remove button's click.
    for (AttachmentChip* gone : std::as_const(kept)) {
        // Hidden at once, since deleteLater keeps the chip alive until the event loop runs again.
        gone->hide();
        gone->deleteLater();
    }
    // Chips that stay keep their place in the layout's list only through
    // this: lay the rows out again now.
    flow->invalidate();
    m_chips->updateGeometry();
    m_chips->setVisible(!attachments.isEmpty());
    // The padding below goes with the area.
    m_chips->parentWidget()->layout()->invalidate();
    refitHeight();
}

QList<QPair<QString, QString>> QuickCaptureView::keyHints() const
{
    const bool recording = m_model && m_model->phase() == QuickCaptureModel::Phase::recording;
    if (recording)
        return {{tr("return"), tr("Save")}, {tr("esc"), tr("Stop")}};
    return {{tr("return"), tr("Save")}, {tr("shift return"), tr("New line")}, {tr("esc"), tr("Close")}};
}

void QuickCaptureView::refreshHints()
{
    const GlancePalette palette{m_theme};
    const auto hints = keyHints();
    // The count tells the two sets apart: two hints while recording, three otherwise. Sets of
    // equal length would need another test.
    if (m_hints->count() == hints.size())
        return;
    while (QLayoutItem* item = m_hints->takeAt(0)) {
        // The labels and the row layout belong to the hint widget and go with it.
        delete item->widget();
        delete item;
    }
    // Whole logical pixels only: 9.5 is drawn at 10.
    QFont key = glanceMonoFont(10);
    key.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    for (const auto& [name, action] : hints) {
        auto* hint = new QWidget(m_hintBar);
        auto* row = new QHBoxLayout(hint);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addWidget(makeLabel(name.toUpper(), key, palette.secondaryText(), hint));
        row->addWidget(makeLabel(action, glanceSansFont(11), palette.secondaryText(), hint));
        m_hints->addWidget(hint);
        hint->show();
    }
}

// Fits the card to its content. It is called after refreshes, when the editor's height changes, on
// layout requests and on show, so it has to be cheap to repeat: an unchanged height sends no
// signal.
void QuickCaptureView::refitHeight()
{
    if (!layout())
        return;
    // Carries out any pending layout work first, so the height below is that of the current
    // content.
    layout()->activate();
    // Chips and the error text wrap, so the height has to be asked for at the card's width; the
    // plain size hint serves only when nothing in the layout depends on width.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(cardWidth)
                                                     : layout()->totalSizeHint().height();
    setFixedHeight(height);
    // Also while the panel is away: its owner fits the window before the
    // next show maps it, not after.
    if (height != m_reportedHeight) {
        // Stored before the signal goes out, so a slot that leads back here with the same height
        // does not set off a second one.
        m_reportedHeight = height;
        Q_EMIT heightChanged(height);
    }
}

bool QuickCaptureView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Qt sends this when something in the layout changes its size needs or visibility, which also
    // covers changes made outside the refresh methods.
    if (event->type() == QEvent::LayoutRequest)
        refitHeight();
    return handled;
}

void QuickCaptureView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refitHeight();
}

void QuickCaptureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout places these two, so they are stretched over the card by hand.
    m_saved->setGeometry(rect());
    m_border->setGeometry(rect());
}

void QuickCaptureView::paintEvent(QPaintEvent*)
{
    const GlancePalette palette{m_theme};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = GlanceShape::roundedRect(cornerRadius).path(QRectF(rect()));
    painter.fillPath(outline, palette.background());
    // The hint bar is a plain rectangle at the card's foot; the clip rounds its lower corners to
    // the outline. Child widgets paint after their parent, so the hints appear on top of this
    // fill.
    painter.setClipPath(outline);
    const QRect bar = m_hintBar->geometry();
    painter.fillRect(bar, palette.card());
    painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), palette.hairline());
}

void QuickCaptureView::setDropTargeted(bool targeted)
{
    m_dropTargeted = targeted;
    static_cast<CardBorder*>(m_border)->setTargeted(targeted);
}

void QuickCaptureView::dragEnterEvent(QDragEnterEvent* event)
{
    // Files only: remote addresses and plain text are not taken.
    const QList<QUrl> urls = event->mimeData()->urls();
    // One local file is enough to take the drag, and dropEvent skips the other addresses. A drag
    // with no addresses gives false and is left unaccepted.
    const bool files = std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (!files)
        return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void QuickCaptureView::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTargeted(false);
}

void QuickCaptureView::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the accent border has to be cleared here too.
    setDropTargeted(false);
    event->acceptProposedAction();
    if (!m_model)
        return;
    // Runs before any file is added, as the additions below are queued.
    if (m_model->onFilesDropped)
        m_model->onFilesDropped();
    // Each file is added, and held to the limits, on its own.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        // Adding waits until the drop has been handled and control is back in the event loop. The
        // address is captured by value because the event and its data are gone by then. With
        // `this` as context, calls still queued are discarded if the view is destroyed, and the
        // model is tested again when each one runs.
        QMetaObject::invokeMethod(
            this,
            [model = m_model, url] {
                if (model)
                    model->addFiles({url});
            },
            Qt::QueuedConnection);
    }
}
