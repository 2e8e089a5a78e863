#include "Brindlewick/glance/views/TodayGlanceView.h"

#include "Brindlewick/glance/TodayGlance.h"
#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/glance/views/AgentCard.h"
#include "Brindlewick/glance/views/CaptureField.h"
#include "Brindlewick/glance/views/GlanceText.h"
#include "Brindlewick/glance/views/MeetingCard.h"
#include "Brindlewick/glance/views/PopoverStackLayout.h"
#include "Brindlewick/glance/views/TodaySection.h"
#include "Brindlewick/style/buttons/GlanceEyebrow.h"
#include "Brindlewick/style/buttons/GlanceIconButton.h"
#include "Brindlewick/style/buttons/GlanceShape.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ring = GlanceRingedButton::ringMargin;
constexpr int settingsDiameter = 30;

// A scroll area that reports its content's natural height for a width, so
// the stack layout can size the popover to the content.
class ContentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QWidget* content = widget();
        if (!content)
            return 0;
        const int height = content->heightForWidth(width);
        return height >= 0 ? height : content->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        return {TodayGlanceView::glanceWidth, heightForWidth(TodayGlanceView::glanceWidth)};
    }
};

class ContentColumn : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : 0; }
};

// The first control in `area` that the keyboard reaches by Tab; none when
// there is no area or no such control.
QWidget* firstControlIn(QWidget* area)
{
    if (!area)
        return nullptr;
    const QList<QWidget*> inside = area->findChildren<QWidget*>();
    const auto control = std::find_if(inside.cbegin(), inside.cend(), [area](QWidget* widget) {
        return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(area);
    });
    return control == inside.cend() ? nullptr : *control;
}

} // namespace

// Everything the cards show, as read from the model: the cards are built anew
// only when it changes. The clock counts through what it changes on screen:
// the date, the greeting, the meeting shown, its countdown and whether it
// has begun.
struct ShownDay {
    QByteArray zone;
    qint64 year = 0;
    int month = 0;
    int day = 0;
    QString greeting;
    std::optional<QString> loadingLine;
    bool signedOut = false;
    BWSnapshot snapshot;
    QList<BWTask> tasks;
    std::optional<BWMeeting> meeting;
    TodayGlance::Countdown countdown;
    bool meetingHasBegun = false;
    std::optional<BWApproval> approval;
    TodayGlanceModel::ApprovalState approvalState;
    std::optional<platform::Instant> approvalDeadline;
    std::optional<QString> approvalError;
    qint64 moreWaiting = 0;
    bool hasDataSource = false;
    std::optional<QString> taskError;
    int footerHeight = 0;

    bool operator==(const ShownDay&) const = default;
};

GlanceHeader::GlanceHeader(TodayGlanceModel& model, const GlanceContext& context, QWidget* column)
    : QWidget(column)
{
    const GlancePalette& palette = context.palette;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(3);
    stack->addWidget(new GlanceEyebrow(TodayGlance::dateHeader(model.now(), context.calendar, context.locale),
                                       palette.secondaryText(), 11, this));
    auto* greeting = new GlanceText(model.greeting(), glanceSerifFont(24), palette.primaryText(), 1, this);
    greeting->setObjectName(QStringLiteral("greeting"));
    greeting->setAccessibleName(model.greeting());
    stack->addWidget(greeting);
    row->addLayout(stack, 1);
    // The button is placed by hand (it reaches into the padding); keep its room.
    row->addSpacing(settingsDiameter - 6);

    m_settings = new GlanceIconButton(QStringLiteral("gearshape"), 15, settingsDiameter, Qt::transparent,
                                      palette.hoverFill(), palette.secondaryText(), palette, column);
    m_settings->setSymbolWeight(QFont::Light);
    m_settings->setFocusPolicy(Qt::StrongFocus);
    m_settings->setObjectName(QStringLiteral("settings"));
    m_settings->setAccessibleName(tr("Settings"));
    m_settings->setToolTip(tr("Settings"));
    connect(m_settings, &QAbstractButton::clicked, this, [&model] { model.actions().openSettings(); });
}

GlanceHeader::~GlanceHeader()
{
    delete m_settings;
}

void GlanceHeader::placeSettings()
{
    const QRect frame = geometry();
    const QSize size = m_settings->sizeHint();
    m_settings->setGeometry(frame.right() + 1 - settingsDiameter + 6 - ring, frame.top() - 4 - ring, size.width(),
                            size.height());
    m_settings->raise();
}

void GlanceHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSettings();
}

void GlanceHeader::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeSettings();
}

TodayGlanceView::TodayGlanceView(TodayGlanceModel& model, GlanceContext context, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_context(std::move(context))
{
    setFixedWidth(glanceWidth);
    m_stack = new PopoverStackLayout(maxHeight, this);

    m_scroll = new ContentScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The bar starts below the card's rounded top corner.
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: %2px 2px 2px 0; }"
                       "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.45); border-radius: 3px;"
                       " min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(scrollBarWidth)
            .arg(int(cornerRadius)));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);

    m_footer = new QWidget(this);
    auto* footerBox = new QVBoxLayout(m_footer);
    // The capture field brings 3 px for its focus ring on three sides.
    footerBox->setContentsMargins(20 - ring, 4 - ring, 20 - ring, 20);
    m_capture = new CaptureField(model, m_context.palette, m_context.shortcutHint, m_footer);
    footerBox->addWidget(m_capture);
    m_stack->addWidget(m_footer);

    connect(&m_model, &TodayGlanceModel::changed, this, &TodayGlanceView::rebuild);
    rebuild();
}

TodayGlanceView::~TodayGlanceView() = default;

void TodayGlanceView::setHeightLimit(int height)
{
    height = std::min(height, int(maxHeight));
    if (height == m_heightLimit)
        return;
    m_heightLimit = height;
    m_stack->setMaxHeight(height);
    rebuildAll();
}

void TodayGlanceView::setTheme(GlanceTheme theme)
{
    if (theme == m_context.palette.theme)
        return;
    m_context.palette = GlancePalette{theme};
    m_capture->setGlancePalette(m_context.palette);
    rebuildAll();
    update();
}

QList<QWidget*> TodayGlanceView::sections() const
{
    QList<QWidget*> shown;
    for (QWidget* section :
         {static_cast<QWidget*>(m_header), m_loading, static_cast<QWidget*>(m_signedOut),
          static_cast<QWidget*>(m_meeting), static_cast<QWidget*>(m_agent), static_cast<QWidget*>(m_today)})
        if (section)
            shown.append(section);
    return shown;
}

std::optional<QString> TodayGlanceView::loadingText() const
{
    if (!m_model.isLoading())
        return std::nullopt;
    // Once the refresh has failed, the line says so; offline, the model
    // keeps trying, and the line stays while it does.
    if (m_model.refreshFailedOffline())
        return tr("Couldn't get your day. Trying again…");
    if (m_model.refreshFailed() && !m_model.isRefreshing())
        return tr("Couldn't get your day.");
    return tr("Getting your day…");
}

ShownDay TodayGlanceView::shownDay() const
{
    ShownDay shown;
    const BWCalendar calendar = m_model.calendar();
    const platform::Instant now = m_model.now();
    const BWWallClock wall = calendar.wallClock(now);
    shown.zone = calendar.timeZone().id();
    shown.year = wall.year;
    shown.month = wall.month;
    shown.day = wall.day;
    shown.greeting = m_model.greeting();
    shown.loadingLine = loadingText();
    shown.signedOut = !shown.loadingLine && m_model.showsSignedOut();
    shown.snapshot = m_model.snapshot();
    shown.tasks = m_model.tasks();
    shown.meeting = TodayGlance::nextMeeting(shown.snapshot, now, meetingWindow);
    if (shown.meeting) {
        shown.countdown = TodayGlance::countdown(*shown.meeting, now);
        shown.meetingHasBegun = TodayGlance::isHappeningNow(*shown.meeting, now);
    }
    shown.approval = m_model.pendingApproval();
    shown.approvalState = m_model.approvalState();
    shown.approvalDeadline = m_model.approvalDeadline();
    shown.approvalError = m_model.approvalError();
    shown.moreWaiting = m_model.moreWaitingCount();
    shown.hasDataSource = m_model.hasDataSource();
    shown.taskError = m_model.taskError();
    shown.footerHeight = m_footer->isHidden() ? 0 : m_footer->sizeHint().height();
    return shown;
}

void TodayGlanceView::rebuildAll()
{
    m_built.reset();
    rebuild();
}

void TodayGlanceView::rebuild()
{
    // The capture field follows every change; the cards only a change of
    // what they show.
    const bool loading = m_model.isLoading();
    const bool signedOut = !loading && m_model.showsSignedOut();
    m_footer->setVisible(!loading && !signedOut);
    m_capture->refresh();
    auto shown = std::make_unique<ShownDay>(shownDay());
    if (m_built && *m_built == *shown)
        return;
    // A button held down keeps its column until it is released, so the
    // release reaches the button that took the press.
    if (m_column) {
        for (QAbstractButton* button : m_column->findChildren<QAbstractButton*>()) {
            if (button->isDown()) {
                connect(button, &QAbstractButton::released, this, &TodayGlanceView::rebuild,
                        Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
                return;
            }
        }
    }
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The control that holds the keyboard focus hands it to its successor in
    // the new column (found by name), so a keyboard user keeps their place.
    QString focusName;
    bool keyboardFocus = false;
    if (QWidget* focused = QApplication::focusWidget(); focused && m_column && m_column->isAncestorOf(focused)) {
        focusName = focused->objectName();
        if (auto* button = qobject_cast<GlanceRingedButton*>(focused))
            keyboardFocus = button->showsFocusRing();
    }
    // A new column each time: the cards keep no state, and the old one goes
    // after this event, so a click handler that led here finishes first.
    // The section being replaced, kept until the new one has read what it
    // showed (the new one moves on from there).
    const QPointer<TodaySection> previousToday = m_today;
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_header = nullptr;
    m_loading = nullptr;
    m_signedOut = nullptr;
    m_meeting = nullptr;
    m_agent = nullptr;
    m_today = nullptr;

    m_context.calendar = m_model.calendar();
    m_built = std::move(shown);
    m_column = new ContentColumn;
    m_column->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_column);
    column->setSpacing(14);
    column->setContentsMargins(20, 20, 20, loading || signedOut ? 20 : 10);

    m_header = new GlanceHeader(m_model, m_context, m_column);
    column->addWidget(m_header);
    if (loading) {
        auto* line =
            new GlanceText(*m_built->loadingLine, glanceSansFont(14), m_context.palette.secondaryText(), 1, m_column);
        line->setObjectName(QStringLiteral("loading"));
        line->setMinimumHeight(60);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        line->setFixedHeight(60);
        m_loading = line;
        column->addWidget(line);
    } else if (signedOut) {
        m_signedOut = new SignedOutCard(m_model, m_context, m_column);
        column->addWidget(m_signedOut);
    } else {
        if (const auto& meeting = m_built->meeting) {
            m_meeting = new MeetingCard(m_model, *meeting, m_context, m_column);
            column->addWidget(m_meeting);
        }
        if (const auto& approval = m_built->approval) {
            m_agent = new AgentCard(m_model, *approval, m_context, m_column);
            column->addWidget(m_agent);
        }
        m_today = new TodaySection(m_model, m_context, previousToday.data(), m_column);
        column->addWidget(m_today);
    }
    column->addStretch(1);

    // A long day scrolls: the thin scroll bar takes its room from the right
    // padding, so the cards keep their width.
    const bool scrolls = m_column->heightForWidth(glanceWidth) > m_heightLimit - m_built->footerHeight;
    if (scrolls)
        column->setContentsMargins(20, 20, 20 - scrollBarWidth, loading || signedOut ? 20 : 10);
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_column);
    // The scroll area fills its widget's background; the glance paints its own.
    m_column->setAutoFillBackground(false);
    m_stack->invalidate();
    m_scroll->updateGeometry();
    m_footer->updateGeometry();
    adjustSize();
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // Controls that appear under a still pointer show their hover at once.
    if (isVisible()) {
        m_column->layout()->activate();
        for (GlanceRingedButton* button : m_column->findChildren<GlanceRingedButton*>())
            button->followPointer();
    }
    if (!focusName.isEmpty() || keyboardFocus) {
        QWidget* successor = focusName.isEmpty() ? nullptr : m_column->findChild<QWidget*>(focusName);
        // The approve button gives way to Undo, and Undo to the approval
        // back, or, while it is sent, to the day below the card.
        if (!successor && (focusName == QLatin1String("approve") || focusName == QLatin1String("undo"))) {
            for (QWidget* area : {static_cast<QWidget*>(m_agent), static_cast<QWidget*>(m_today)}) {
                if ((successor = firstControlIn(area)))
                    break;
            }
        }
        // Any other control that is gone (a task left the list) leaves the
        // focus on the first control of the glance, not on whatever follows it.
        if (!successor)
            successor = m_header->settingsButton();
        successor->setFocus(keyboardFocus ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
    // A new task error may lie below the fold of a scrolled day: bring it
    // into view once the new column has its geometry.
    const std::optional<QString> taskError = m_model.taskError();
    if (taskError && taskError != m_shownTaskError && m_today && m_today->errorLine()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_today && m_today->errorLine())
                    m_scroll->ensureWidgetVisible(m_today->errorLine(), 0, 4);
            },
            Qt::QueuedConnection);
    }
    m_shownTaskError = taskError;
    Q_EMIT rebuilt();
}

void TodayGlanceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(GlanceShape::roundedRect(cornerRadius).path(QRectF(rect())), m_context.palette.background());
}
