#include "Brindlewick/glance/statusitem/TrayPopoverController.h"

#include "Brindlewick/glance/statusitem/PopoverPlacement.h"
#include "Brindlewick/glance/views/AgentCard.h"
#include "Brindlewick/glance/views/TodayGlanceView.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/style/buttons/GlancePillButton.h"
#include "Brindlewick/style/buttons/GlanceShape.h"
#include "Brindlewick/style/palette/GlancePalette.h"
#include "Brindlewick/style/palette/GlanceTheme.h"
#include "Brindlewick/style/theme/ThemeController.h"
#include "platform/Compositing.h"
#include "platform/DesktopSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/ShadowExtents.h"
#include "platform/WindowSystem.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <chrono>

GlancePopover::GlancePopover(TodayGlanceView* view, Kind kind)
    : QWidget(nullptr,
              kind == Kind::popup ? Qt::Popup | Qt::FramelessWindowHint
                                  : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_view(view)
    , m_kind(kind)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Before the window exists: its visual must carry alpha for the shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(m_shadowMargins);
    box->setSizeConstraint(QLayout::SetFixedSize);
    box->addWidget(view);
    // Ctrl+Z while the popover is open undoes an approval in its undo window.
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, [this] {
        if (AgentCard* card = m_view->agentCard(); card && card->undoButton())
            card->undoButton()->click();
    });
}

bool GlancePopover::event(QEvent* event)
{
    if (m_kind == Kind::activatedWindow) {
        if (event->type() == QEvent::WindowActivate)
            m_activated = true;
        else if (event->type() == QEvent::WindowDeactivate && m_activated && isVisible())
            close();
    }
    return QWidget::event(event);
}

void GlancePopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QMargins GlancePopover::wholeShadowMargins() const
{
    return m_compositing ? CardShadow::margins() : QMargins();
}

void GlancePopover::setShadowMargins(const QMargins& margins)
{
    if (margins == m_shadowMargins)
        return;
    m_shadowMargins = margins;
    declareShadow();
    // The fixed-size layout resizes the window around the card.
    layout()->setContentsMargins(m_shadowMargins);
    layout()->activate();
    update();
}

QRect GlancePopover::cardGeometry() const
{
    return geometry().marginsRemoved(shadowMargins());
}

void GlancePopover::setCompositing(bool compositing)
{
    if (compositing == m_compositing)
        return;
    m_compositing = compositing;
    setShadowMargins(wholeShadowMargins());
    update();
}

bool GlancePopover::eventFilter(QObject* watched, QEvent* event)
{
    // Closed (Escape, a click elsewhere, an action) it is only hidden: an
    // accepted close would destroy the native window, and every opening
    // would then make it anew (the X window, its properties, its buffer).
    if (watched == windowHandle() && event->type() == QEvent::Close) {
        const bool hadFocus = QGuiApplication::focusWindow() == windowHandle();
        hide();
        // The focus leaves with the window, but the window system's news of
        // that comes a while later, and the program waits a moment more for
        // a focus that comes back before it counts itself left, closing its
        // popups: an opening in between would be closed at once. Qt learns
        // it now instead, so that the late news changes nothing.
        if (hadFocus)
            QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
                nullptr, Qt::ActiveWindowFocusReason);
        return true;
    }
    // The window's handling of the expose, after this, paints what is dirty
    // and flushes the rest as it is; the signal follows that.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()
        && !m_drawnSinceShown) {
        m_drawnSinceShown = true;
        QMetaObject::invokeMethod(this, &GlancePopover::drawn, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void GlancePopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_drawnSinceShown = false;
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    // Not mapped yet; the margins may have changed since the last opening.
    declareShadow();
}

void GlancePopover::declareShadow()
{
    // The window manager then keeps the card itself inside the work area and
    // places it where it was asked to.
    if (m_kind == Kind::activatedWindow && testAttribute(Qt::WA_WState_Created))
        platform::ShadowExtents::declare(windowHandle(), m_shadowMargins);
}

void GlancePopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_compositing) {
        m_shadow.paint(painter, rect().marginsRemoved(shadowMargins()), TodayGlanceView::cornerRadius);
        return;
    }
    // Under the card's antialiased edge: the card's own colour, never the
    // black of a translucent pixel with nothing to blend it with.
    painter.fillRect(rect(), GlancePalette{m_view->theme()}.background());
}

void GlancePopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_compositing) {
        clearMask();
    } else {
        // Rounded corners wherever it stands, also flush with a screen edge.
        const QPainterPath outline = GlanceShape::roundedRect(TodayGlanceView::cornerRadius).path(QRectF(rect()));
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
    Q_EMIT resized();
}

void GlancePopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_activated = false;
    Q_EMIT closed();
}

TrayPopoverController::Options TrayPopoverController::defaultOptions(GlanceShell shell)
{
    Options options;
    options.shell = std::move(shell);
    options.dataSource = [] { return sharedDataSource(); };
    options.clock = platform::Clock::system();
    options.theme = [] { return glanceThemeCurrent(); };
    return options;
}

TrayPopoverController::TrayPopoverController(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (!m_options.shell.openURL)
        m_options.shell.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!m_options.theme)
        m_options.theme = [] { return glanceThemeCurrent(); };
    if (!m_options.uptime)
        m_options.uptime = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    if (!m_options.clock)
        m_options.clock = platform::Clock::system();
    if (!m_options.reduceMotion)
        m_options.reduceMotion = [] { return platform::DesktopSettings::shared().reducesMotion(); };
    if (!m_options.compositing)
        m_options.compositing = [] { return platform::Compositing::isActive(); };

    m_model = std::make_unique<TodayGlanceModel>(currentSnapshot(), m_options.dataSource, m_options.clock);
    if (!m_options.kind)
        m_options.kind = platform::WindowSystem::throughXWayland(QGuiApplication::platformName(),
                                                                 QProcessEnvironment::systemEnvironment())
            ? GlancePopover::Kind::activatedWindow
            : GlancePopover::Kind::popup;
    m_popover = new GlancePopover(new TodayGlanceView(*m_model, m_options.context), *m_options.kind);
    connect(m_popover, &GlancePopover::closed, this, &TrayPopoverController::didClose);
    connect(m_popover, &GlancePopover::drawn, this, &TrayPopoverController::refreshOnceDrawn);
    connect(m_popover, &GlancePopover::resized, this, [this] {
        if (m_popover->isVisible())
            place();
    });

    // Every way out closes the popover first; a controller already gone
    // skips that step.
    const QPointer<TrayPopoverController> self(this);
    const GlanceShell shell = m_options.shell;
    const auto closeFirst = [self] {
        if (self)
            self->close();
    };
    TodayGlanceModel::Actions actions;
    actions.openSettings = [closeFirst, shell] {
        closeFirst();
        shell.showSettings();
    };
    actions.openMain = [closeFirst, shell](const QString& path) {
        closeFirst();
        shell.showMain(path);
    };
    actions.openURL = [closeFirst, shell](const QUrl& url) {
        closeFirst();
        shell.openURL(url);
    };
    actions.toggleQuickCapture = [closeFirst, shell] {
        closeFirst();
        shell.toggleCapture();
    };
    actions.close = closeFirst;
    m_model->setActions(actions);

    m_clock.setInterval(clockInterval);
    connect(&m_clock, &QTimer::timeout, this, [this] { m_model->tick(); });

    auto& center = platform::NotificationCenter::defaultCenter();
    center.observe(BWSnapshotDidChange, this, [this](const QVariant&) { m_model->apply(currentSnapshot()); });
    center.observe(ThemeController::didChangeNotification, this, [this](const QVariant&) { applyAppearance(); });
    connect(&ThemeController::shared(), &ThemeController::effectiveAppearanceChanged, this,
            &TrayPopoverController::applyAppearance, Qt::QueuedConnection);
    applyAppearance();
}

TrayPopoverController::~TrayPopoverController()
{
    disconnect(m_popover, nullptr, this, nullptr);
    delete m_popover;
}

TodayGlanceView* TrayPopoverController::view() const
{
    return m_popover->view();
}

bool TrayPopoverController::isShown() const
{
    return m_popover->isVisible();
}

void TrayPopoverController::applyAppearance()
{
    // The view repaints only when the theme really changed.
    view()->setTheme(m_options.theme());
}

void TrayPopoverController::show(std::optional<QPoint> anchor)
{
    m_model->apply(currentSnapshot());
    m_model->tick();
    // A day never fetched is asked for first, so that the popover opens on
    // "Getting your day…"; a stale day shows at once and is asked for once
    // the popover has been drawn: starting the fetch (the session, the
    // requests) would otherwise hold back the first paint.
    m_refreshWhenDrawn = !m_model->snapshot().isNeverSynced();
    if (!m_refreshWhenDrawn)
        m_model->refreshIfStale();
    applyAppearance();

    // The pointer is asked for (a round trip to the server) only without one.
    m_anchor = anchor ? *anchor : QCursor::pos();
    // A compositor may have come or gone since the last opening.
    m_popover->setCompositing(m_options.compositing());
    place();
    if (m_options.reduceMotion()) {
        m_popover->setWindowOpacity(1);
    } else {
        m_popover->setWindowOpacity(0);
        auto* opening = new QPropertyAnimation(m_popover, "windowOpacity", m_popover);
        opening->setDuration(openingMilliseconds);
        opening->setEasingCurve(QEasingCurve::OutCubic);
        opening->setStartValue(0.0);
        opening->setEndValue(1.0);
        opening->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_popover->show();
    m_popover->raise();
    m_popover->activateWindow();
    // The window itself takes the keys (Escape, Ctrl+Z), not the first field.
    m_popover->setFocus(Qt::PopupFocusReason);

    m_clock.start();
    Q_EMIT shown();
}

void TrayPopoverController::place()
{
    QScreen* screen = QGuiApplication::screenAt(m_anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), m_popover->sizeHint());
    const QRect frame = screen ? screen->geometry() : available;
    const QMargins shadow = m_popover->wholeShadowMargins();
    view()->setHeightLimit(popoverArea(frame, available, shadow).height());
    m_popover->adjustSize();
    const QRect card =
        popoverGeometry(m_popover->size().shrunkBy(m_popover->shadowMargins()), m_anchor, frame, available, shadow);
    // A window that the window manager places goes no further than the work
    // area: there the shadow stops, and a card flush with a panel casts none
    // over it. (Over the panel it would be part of a window kept above, and
    // take the clicks meant for the panel.)
    const QMargins kept =
        m_popover->kind() == GlancePopover::Kind::activatedWindow ? shadowWithin(card, shadow, available) : shadow;
    m_popover->setShadowMargins(kept);
    m_popover->setGeometry(card.marginsAdded(kept));
}

void TrayPopoverController::close()
{
    if (m_popover->isVisible())
        m_popover->close();
}

void TrayPopoverController::refreshOnceDrawn()
{
    if (std::exchange(m_refreshWhenDrawn, false))
        m_model->refreshIfStale();
}

void TrayPopoverController::didClose()
{
    // Closed before it was ever drawn: the opening still asks for the day.
    refreshOnceDrawn();
    m_lastCloseTime = m_options.uptime();
    m_clock.stop();
}
