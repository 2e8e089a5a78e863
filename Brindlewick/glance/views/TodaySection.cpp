/*
 * Builds the task part of the glance and the card that takes its place while signed out.
 * TodaySection reads the model once, in its constructor, and lays out a header row, the task rows
 * and an error line; later changes show when a new section is built. The new section is handed the
 * one it replaces and reads from it the bar's shown share, the check boxes' states and the error
 * text, so animations carry on across the swap. Clicks go back to the model through lambdas that
 * hold it by reference, so it must outlive these widgets. The overdue link may live outside the
 * section, which then places and deletes it by hand.
 */
#include "Brindlewick/glance/views/TodaySection.h"

#include "Brindlewick/glance/TodayGlance.h"
#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/glance/views/GlanceFade.h"
#include "Brindlewick/glance/views/GlancePill.h"
#include "Brindlewick/glance/views/GlanceText.h"
#include "Brindlewick/glance/views/TaskCheckBox.h"
#include "Brindlewick/style/buttons/GlanceEyebrow.h"
#include "Brindlewick/style/buttons/GlanceRingButton.h"
#include "Brindlewick/style/buttons/GlanceTextButton.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/icons/GlanceIcons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Room a button keeps around itself for its ring. Gaps next to such a button are reduced by it, so
// that the visible distance matches the intended one.
constexpr int ring = GlanceRingedButton::ringMargin;
constexpr int errorFadeMilliseconds = 150;

// One pixel separator that stretches across the column; its fixed height keeps the layout from
// giving it spare room.
class Hairline : public QWidget {
public:
    Hairline(QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(std::move(colour))
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

} // namespace

// Starts with the shown share equal to the target, so a bar appears at its final width unless
// growFrom() is called.
ProgressLine::ProgressLine(double fraction, const GlancePalette& palette, QWidget* parent)
    : QWidget(parent)
    , m_fraction(std::clamp(fraction, 0.0, 1.0))
    , m_shown(m_fraction)
    , m_palette(palette)
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

qreal ProgressLine::fillWidth(double fraction, qreal width)
{
    // Clamped here too because this is static and can be called with a share that never went
    // through the constructor. A share of 0.5 in a width of 200 gives 100.
    return width * std::clamp(fraction, 0.0, 1.0);
}

// Animates only the shown share; m_fraction stays the target throughout. Going from 2 of 6 to 3 of
// 6 runs from 0.33 up to 0.5, and a task marked not done runs the other way. An equal share starts
// no animation.
void ProgressLine::growFrom(double shown)
{
    shown = std::clamp(shown, 0.0, 1.0);
    if (shown == m_fraction)
        return;
    auto* growth = new QVariantAnimation(this);
    growth->setDuration(growMilliseconds);
    growth->setEasingCurve(QEasingCurve::OutCubic);
    growth->setStartValue(shown);
    growth->setEndValue(m_fraction);
    connect(growth, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toDouble();
        update();
    });
    // Set at once, so that shownFraction() and the next paint have the old share without waiting
    // for the animation's first step. The animation deletes itself at its end, or goes with the
    // bar that owns it.
    m_shown = shown;
    growth->start(QAbstractAnimation::DeleteWhenStopped);
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = barHeight / 2.0;
    painter.setBrush(m_palette.hairline());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const qreal fill = fillWidth(m_shown, width());
    // At zero there is nothing to fill, and the track alone is drawn.
    if (fill > 0) {
        painter.setBrush(m_palette.accent());
        painter.drawRoundedRect(QRectF(0, 0, fill, barHeight), radius, radius);
    }
}

// The row never changes its own state: a click just calls `toggle`, and the new look comes with
// the row that replaces this one. `wasDone` is passed on to the check box as the state it moves on
// from.
TaskRow::TaskRow(const BWTask& task, const GlanceContext& context, bool enabled, std::function<void()> toggle,
                 std::optional<bool> wasDone, QWidget* parent)
    : QWidget(parent)
{
    const GlancePalette& palette = context.palette;
    setFixedHeight(rowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Explicit gaps: the check box brings its ring margin.
    row->setSpacing(0);

    const bool done = task.isCompleted;
    m_check = new TaskCheckBox(done, wasDone, palette, this);
    m_check->setFocusPolicy(Qt::StrongFocus);
    // This name is also the key by which the next TodaySection finds the row of the same task, so
    // both places must build it alike.
    m_check->setObjectName(QStringLiteral("task:") + task.id);
    m_check->setEnabled(enabled);
    // Keeps a click from flipping the button by itself; the done state is taken from the task.
    m_check->setCheckable(false);
    m_check->setAccessibleName(task.title);
    m_check->setAccessibleDescription(done ? tr("Marks the task not done") : tr("Marks the task done"));
    connect(m_check, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
    row->addWidget(m_check);
    row->addSpacing(12 - ring);

    m_title =
        new GlanceText(task.title, glanceSansFont(14), done ? palette.secondaryText() : palette.primaryText(), 1, this);
    m_title->setStrikeOut(done);
    // The title takes the width left over, while the meta text keeps its own up to metaMaxWidth.
    row->addWidget(m_title, 1);

    // Without a meta text the gap is left out as well and meta() stays null.
    if (const auto meta = TodayGlance::taskMeta(task, context.calendar, context.locale)) {
        QFont font = glanceMonoFont(11);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        m_meta = new GlanceText(*meta, font, palette.secondaryText(), 1, this);
        m_meta->setKeepsIdealWidth(true);
        m_meta->setMaximumWidth(metaMaxWidth);
        // 12, the spacer's 8 at least, 12.
        row->addSpacing(12 + 8 + 12);
        row->addWidget(m_meta);
    }
}

// `previous` may be null, is only read during construction and is not kept, so it has to live
// until the constructor returns.
TodaySection::TodaySection(TodayGlanceModel& model, const GlanceContext& context, const TodaySection* previous,
                           QWidget* parent)
    : QWidget(parent)
{
    const GlancePalette& palette = context.palette;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QList<BWTask> tasks = model.tasks();
    // The label and bar count all of the model's tasks, whereas the rows below come from
    // visibleTasks(), so the totals can exceed the rows on show.
    const qint64 total = tasks.size();
    const qint64 done = model.doneCount();
    const qint64 overdue = model.snapshot().overdueCount;

    auto* header = new QWidget(this);
    header->setMinimumHeight(20);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 2);
    headerRow->setSpacing(12);
    auto* label = new GlanceEyebrow(TodayGlance::progressLabel(done, total), palette.secondaryText(), 11, header);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setMinimumWidth(label->sizeHint().width());
    headerRow->addWidget(label);
    // Guards the division below: with no tasks there is no bar, and a stretch fills its place.
    if (total >= 1) {
        m_progress = new ProgressLine(double(done) / double(total), palette, header);
        // Starts from the share on screen rather than the old target, so a bar replaced in
        // mid-growth doesn't jump.
        if (previous && previous->progressLine())
            m_progress->growFrom(previous->progressLine()->shownFraction());
        m_progress->setAccessibleName(tr("%1 of %2 done").arg(done).arg(total));
        headerRow->addWidget(m_progress, 1);
    } else {
        headerRow->addStretch(1);
    }
    if (overdue >= 1) {
        // The link reaches past the section's trailing edge by its padding
        // and ring, so that its title ends at the edge: it lives on the
        // column (when there is one) and is placed by hand.
        QWidget* linkParent = parent ? parent : header;
        m_overdue = new GlanceTextButton(tr("%1 overdue ›").arg(overdue), palette.secondaryText(), palette,
                                         glanceSansFont(12), linkParent);
        m_overdue->setFocusPolicy(Qt::StrongFocus);
        m_overdue->setObjectName(QStringLiteral("overdue"));
        m_overdue->setAccessibleName(tr("%1 overdue tasks").arg(overdue));
        connect(m_overdue, &QAbstractButton::clicked, this,
                [&model] { model.actions().openMain(QStringLiteral("/tasks")); });
        m_overdue->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (linkParent == header)
            headerRow->addWidget(m_overdue);
        else {
            // The row keeps the link's room and height, as if it held it.
            headerRow->addSpacing(m_overdue->sizeHint().width() - overdueOverhang);
            // The 2 added is the header row's bottom margin: a link 24 high needs a header of 26.
            header->setMinimumHeight(std::max(header->minimumHeight(), m_overdue->sizeHint().height() + 2));
        }
    }
    column->addWidget(header);
    m_header = header;

    const QList<BWTask> visible = model.visibleTasks();
    if (visible.isEmpty()) {
        auto* empty = new GlanceText(tr("Nothing due today."), glanceSansFont(14), palette.secondaryText(), 1, this);
        empty->setObjectName(QStringLiteral("empty"));
        auto* frame = new QWidget(this);
        frame->setFixedHeight(40);
        auto* box = new QVBoxLayout(frame);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(empty, 0, Qt::AlignVCenter);
        column->addWidget(frame);
    }
    for (qsizetype i = 0; i < visible.size(); ++i) {
        // Separators go between rows only, so four rows get three.
        if (i > 0)
            column->addWidget(new Hairline(palette.hairline(), this));
        const BWTask task = visible[i];
        // Stays empty for a task the previous section did not show, which tells the check box
        // there is no earlier state.
        std::optional<bool> wasDone;
        if (previous) {
            for (const TaskRow* shown : previous->rows())
                if (shown->checkBox()->objectName() == QStringLiteral("task:") + task.id)
                    wasDone = shown->checkBox()->isDone();
        }
        // The lambda copies the task, since the loop's variable is gone by the time of a click.
        // Without a data source the check box is disabled.
        auto* row = new TaskRow(
            task, context, model.hasDataSource(), [&model, task] { model.toggleTask(task); }, wasDone, this);
        m_rows.append(row);
        column->addWidget(row);
    }

    if (const auto& error = model.taskError()) {
        auto* line = new GlanceText(*error, glanceSansFont(12), palette.danger(), 0, this);
        line->setObjectName(QStringLiteral("error"));
        column->addSpacing(4);
        column->addWidget(line);
        m_error = line;
        // A new message fades in.
        if (!previous || !previous->errorLine() || previous->errorLine()->text() != *error)
            fadeWidget(line, 0, 1, errorFadeMilliseconds);
    } else if (previous && previous->errorLine()) {
        // The message that went fades out before it leaves the section.
        auto* line = new GlanceText(previous->errorLine()->text(), glanceSansFont(12), palette.danger(), 0, this);
        // This line is not stored in m_error, so errorLine() is null and the next rebuild doesn't
        // fade the same message out again.
        line->setObjectName(QStringLiteral("fadingError"));
        column->addSpacing(4);
        column->addWidget(line);
        // Hiding the line takes it out of the layout; it is deleted along with the section.
        connect(fadeWidget(line, 1, 0, errorFadeMilliseconds), &QAbstractAnimation::finished, line, &QWidget::hide);
    }
}

// A link placed on the parent is not a child of this section and would outlive it. One inside the
// header is left to the normal deletion of children, which happens after this body has run.
TodaySection::~TodaySection()
{
    if (m_overdue && m_overdue->parentWidget() != m_header)
        delete m_overdue;
}

void TodaySection::placeOverdueLink()
{
    if (!m_overdue || m_overdue->parentWidget() == m_header)
        return;
    const QSize size = m_overdue->sizeHint();
    const QRect header = m_header->geometry();
    // Centred on the header row, above its 2 px of bottom padding.
    const QPoint trailing = mapTo(m_overdue->parentWidget(), QPoint(width(), header.top()));
    // The right edge lies overdueOverhang past the section's. Vertically, a header 28 high and a
    // link 22 high put the link (28 - 2 - 22) / 2 = 2 px below the header's top.
    m_overdue->setGeometry(trailing.x() + overdueOverhang - size.width(),
                           trailing.y() + (header.height() - 2 - size.height()) / 2, size.width(), size.height());
    // The link and the section are siblings here, so the link has to be on top to be seen and
    // clicked.
    m_overdue->raise();
}

void TodaySection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverdueLink();
}

// A link on the parent doesn't travel with the section, so a move without a change of size must
// place it again too.
void TodaySection::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeOverdueLink();
}

SignedOutCard::SignedOutCard(TodayGlanceModel& model, const GlanceContext& context, QWidget* parent)
    : CardSurface(parent)
{
    const GlancePalette& palette = context.palette;
    setSurface(palette.card(), palette.hairline());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    // The pill's ring margin makes up the rest of the bottom padding, and likewise of the 14 px
    // gap above it.
    column->setContentsMargins(padding, padding, padding, padding - ring);
    column->setSpacing(14 - ring);
    column->addWidget(
        new GlanceText(tr("Sign in to see your day."), glanceSansFont(15), palette.primaryText(), 0, this));
    m_signIn = glancePill(GlancePillButton::Kind::primary, palette, tr("Open Brindlewick"), this);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    connect(m_signIn, &QAbstractButton::clicked, this,
            [&model] { model.actions().openMain(QStringLiteral("/login")); });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_signIn);
    // Takes the spare width, so the pill stays at the leading edge.
    row->addStretch(1);
    column->addLayout(row);
}
