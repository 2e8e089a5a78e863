/*
 * Builds the card for one approval in a single pass of the constructor, from the model's state at
 * that moment. That state picks one of two action rows: if it carries this approval's id and is
 * not idle, the row shows progress and perhaps Undo; otherwise it offers the buttons to approve,
 * dismiss or see more. The card listens to no model signal, so a changed state needs a new card.
 * Presses go straight to the model, which is held by reference and must outlive the card.
 */
#include "Brindlewick/glance/views/AgentCard.h"

#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/glance/views/GlancePill.h"
#include "Brindlewick/glance/views/GlanceText.h"
#include "Brindlewick/glance/views/SendingIndicator.h"
#include "Brindlewick/style/buttons/GlanceEyebrow.h"
#include "Brindlewick/style/buttons/GlanceTextButton.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/icons/GlanceIcons.h"
#include "platform/LocaleText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int ring = GlanceRingedButton::ringMargin;

// The parent must not be null: its device pixel ratio is needed to render the pixmap.
QWidget* symbol(const QString& name, int size, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(GlanceIcons::pixmap(name, size, colour, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// Insets a text row by the buttons' ring margin, so that texts and buttons share one visible left
// edge. The returned layout has no owner until the caller adds it to another layout.
QLayout* inset(QWidget* widget)
{
    auto* box = new QHBoxLayout;
    box->setContentsMargins(ring, 0, ring, 0);
    box->addWidget(widget);
    return box;
}

} // namespace

AgentCard::AgentCard(TodayGlanceModel& model, BWApproval approval, const GlanceContext& context, QWidget* parent)
    : CardSurface(parent)
{
    const GlancePalette& palette = context.palette;
    setSurface(palette.card(), palette.hairline());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(symbol(QStringLiteral("checkmark.shield"), 11, palette.accent(), this));
    auto* eyebrow = new GlanceEyebrow(tr("AGENT · WAITING FOR YOU"), palette.accent(), 11, this);
    eyebrow->setAccessibleName(eyebrow->text());
    header->addWidget(eyebrow);
    header->addStretch(1);
    header->setContentsMargins(ring, 0, ring, 0);
    column->addLayout(header);

    auto* title = new GlanceText(approval.title, glanceSansFont(15), palette.primaryText(), 4, this);
    title->setObjectName(QStringLiteral("title"));
    title->setLineSpacing(2);
    column->addSpacing(8);
    column->addLayout(inset(title));

    if (const auto& error = model.approvalError()) {
        auto* line = new GlanceText(*error, glanceSansFont(12), palette.danger(), 0, this);
        line->setObjectName(QStringLiteral("error"));
        column->addSpacing(6);
        column->addLayout(inset(line));
    }

    // The action row: at least 28 high, 12 below the title; the buttons bring
    // their ring margin, so the spacing and padding make room for it.
    auto* actions = new QWidget(this);
    actions->setMinimumHeight(28 + 2 * ring);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    column->addSpacing(12 - ring);
    column->addWidget(actions);
    // The buttons' ring margins reach into the card's padding; the text rows
    // above are inset to make up for it.
    column->setContentsMargins(padding - ring, padding, padding - ring, padding - ring);

    using Phase = TodayGlanceModel::ApprovalState::Phase;
    const auto& state = model.approvalState();
    // The model's approval state names one approval, which may be a different one from the one on
    // this card.
    const bool ours = state.id == approval.id;
    if (ours && state.phase != Phase::idle) {
        row->setSpacing(8);
        // Only the undoable phase gets a deadline to count down to and an Undo button; the other
        // non-idle phases show the indicator without a deadline.
        const bool undoable = state.phase == Phase::undoable;
        m_indicator = new SendingIndicator(undoable ? model.approvalDeadline() : std::nullopt, 5, palette, actions);
        row->addWidget(m_indicator);
        row->addWidget(
            new GlanceText(tr("Sending…"), glanceSansFont(13, QFont::Medium), palette.secondaryText(), 1, actions));
        row->addStretch(1);
        if (undoable) {
            m_undo = glancePill(GlancePillButton::Kind::outline, palette, tr("Undo"), actions);
            m_undo->setObjectName(QStringLiteral("undo"));
            m_undo->setAccessibleDescription(tr("Cancels sending"));
            // The press decides: an Undo pressed inside the window wins even
            // when the window ends before the button is released.
            connect(m_undo, &QAbstractButton::pressed, this, [&model] { model.undoApproval(); });
            row->addWidget(m_undo);
        }
        // The remaining buttons are not created in this case, so approveButton(), dismissButton()
        // and moreButton() return null. Past this point it is undoButton() and indicator() that
        // stay null.
        return;
    }

    // The buttons bring their ring margins; the explicit gaps make up the rest.
    row->setSpacing(0);
    // A missing label and an empty one both get the default text.
    const QString label = approval.actionLabel && !approval.actionLabel->isEmpty() ? *approval.actionLabel
                                                                                   : tr("Approve and send");
    m_approve = glancePill(GlancePillButton::Kind::primary, palette, label, actions);
    m_approve->setObjectName(QStringLiteral("approve"));
    // The handlers keep their own copy, so a press acts on the approval the user saw even if the
    // model has since moved on to another.
    const BWApproval shown = approval;
    connect(m_approve, &QAbstractButton::clicked, this, [&model, shown] { model.approve(shown); });
    row->addWidget(m_approve);

    m_dismiss = new GlanceTextButton(tr("Not now"), palette.secondaryText(), palette, glanceSansFont(13, QFont::Medium),
                                     actions);
    m_dismiss->setFocusPolicy(Qt::StrongFocus);
    m_dismiss->setObjectName(QStringLiteral("dismiss"));
    // The approve label (the service's text) gives way first.
    m_dismiss->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_dismiss, &QAbstractButton::clicked, this, [&model, shown] { model.dismiss(shown); });
    // The visible gap is 8 px: with a ring of 3, for example, 2 px of spacing lie between two ring
    // margins of 3 px.
    row->addSpacing(4 + 4 - 2 * ring);
    row->addWidget(m_dismiss);
    row->addStretch(1);

    const qint64 more = model.moreWaitingCount();
    if (more >= 1) {
        // A huge count is shortened ("+1.2K more"), so the buttons keep their room.
        m_more = new GlanceTextButton(tr("+%1 more").arg(platform::LocaleText::abbreviatedCount(more, context.locale)),
                                      palette.accent(), palette,
                                      glanceSansFont(13, QFont::Medium), actions);
        m_more->setFocusPolicy(Qt::StrongFocus);
        m_more->setObjectName(QStringLiteral("more"));
        m_more->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The accessible name carries the exact number, so 1234 is given in full and not in its
        // short form.
        m_more->setAccessibleName(tr("%1 more waiting for you").arg(more));
        connect(m_more, &QAbstractButton::clicked, this,
                [&model] { model.actions().openMain(QStringLiteral("/approvals")); });
        row->addWidget(m_more);
    }
    // A non-idle phase here belongs to another approval, because this card's own has returned
    // above. Disabling the container disables the buttons in it, so this card starts nothing while
    // another approval is under way or no data source is there.
    actions->setEnabled(model.hasDataSource() && state.phase == Phase::idle);
}
