#include "Brindlewick/capture/panel/CapturePanel.h"

#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/style/buttons/GlanceShape.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

// Moves the panel by the window manager's own move, as a title bar would.
class DragStrip : public QWidget {
public:
    DragStrip(QWidget* parent, std::function<void()> onMove)
        : QWidget(parent)
        , m_onMove(std::move(onMove))
    {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_onMove();
        if (window()->windowHandle())
            window()->windowHandle()->startSystemMove();
    }

private:
    std::function<void()> m_onMove;
};

} // namespace

CapturePanel::CapturePanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowTitle(tr("Quick Capture"));
    m_dragStrip = new DragStrip(this, [this] {
        if (onUserMove)
            onUserMove();
    });
    setCardGeometry(QRect(0, 0, panelWidth, panelMinimumHeight));
}

void CapturePanel::prepare()
{
    if (isVisible())
        return;
    create();
    ensurePolished();
    if (m_view && m_view->layout())
        m_view->layout()->activate();
    drawBackground();
    // The window's own buffer, drawn into by the first paint, is made and
    // touched now; nothing reaches the window before the show flushes it.
    if (QBackingStore* store = backingStore()) {
        store->resize(size());
        store->beginPaint(QRegion(rect()));
        store->endPaint();
    }
}

void CapturePanel::cardChanged()
{
    m_backgroundStale = true;
    if (!isVisible())
        scheduleBackground();
}

void CapturePanel::scheduleBackground()
{
    if (m_backgroundScheduled)
        return;
    m_backgroundScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_backgroundScheduled = false;
        if (!isVisible() && !isBackgroundCurrent())
            drawBackground();
    });
}

bool CapturePanel::isBackgroundCurrent() const
{
    return !m_backgroundStale && m_backgroundSize == size();
}

void CapturePanel::drawBackground()
{
    m_backgroundStale = false;
    m_backgroundSize = size();
    if (m_view && m_view->layout())
        m_view->layout()->activate();
    QImage picture(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio());
    picture.fill(Qt::transparent);
    render(&picture);
    if (m_background.hold(picture)) {
        windowHandle()->installEventFilter(this);
        m_cover.prepare(m_background.depth());
    }
}

bool CapturePanel::eventFilter(QObject* watched, QEvent* event)
{
    // Mapped and shown by the server: the panel's own paint takes over.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        m_background.release();
        m_cover.hide();
    }
    return QWidget::eventFilter(watched, event);
}

void CapturePanel::bringBack()
{
    if (!isVisible()) {
        if (!isBackgroundCurrent())
            drawBackground();
        if (!m_compositing && m_background.isHeld())
            m_cover.show(m_background.pixmap(), m_background.depth(), geometry(), mask());
    }
    // Minimized by the window manager while it was up: restored as well.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

void CapturePanel::putAway()
{
    m_cover.hide();
    if (!isVisible())
        return;
    hide();
    m_backgroundStale = true;
    scheduleBackground();
    // The focus leaves with the window. Qt learns of that only from the
    // window system's news a while later; shown again before that (the
    // shortcut pressed at once), the panel would come back with Qt still
    // counting it the focused window and so never hand the keyboard to its
    // editor when the window system gives it the focus.
    if (QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == windowHandle())
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
            nullptr, Qt::ActiveWindowFocusReason);
}

QMargins CapturePanel::shadowMargins() const
{
    if (!m_compositing)
        return {};
    return CardShadow::margins();
}

QRect CapturePanel::cardGeometry() const
{
    return geometry().marginsRemoved(shadowMargins());
}

void CapturePanel::setCardGeometry(const QRect& card)
{
    setGeometry(card.marginsAdded(shadowMargins()));
    layoutCard();
    if (!isVisible() && !isBackgroundCurrent())
        scheduleBackground();
}

void CapturePanel::setCompositing(bool compositing)
{
    if (compositing == m_compositing)
        return;
    const QRect card = cardGeometry();
    m_compositing = compositing;
    setCardGeometry(card);
    update();
    cardChanged();
}

void CapturePanel::setView(QuickCaptureView* view)
{
    delete m_view;
    m_view = view;
    m_view->setParent(this);
    m_view->show();
    connect(m_view->editor(), &CaptureTextView::cancelRequested, this, [this] {
        if (onCancel)
            onCancel();
    });
    layoutCard();
    m_dragStrip->raise();
    cardChanged();
}

void CapturePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (onCancel)
            onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CapturePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void CapturePanel::layoutCard()
{
    const QMargins margins = shadowMargins();
    const QRect card = rect().marginsRemoved(margins);
    if (m_view)
        m_view->move(card.topLeft());
    // 64 in from either side along the card's top edge, 10 high.
    m_dragStrip->setGeometry(card.left() + 64, card.top(), std::max(0, card.width() - 128), 10);
    if (m_compositing) {
        clearMask();
    } else {
        const QPainterPath outline = GlanceShape::roundedRect(QuickCaptureView::cornerRadius).path(QRectF(card));
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
}

void CapturePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_compositing) {
        // Under the card's antialiased edge: the card's own colour, never
        // the black of a translucent pixel with nothing to blend it with.
        if (m_view)
            painter.fillRect(rect(), GlancePalette{m_view->theme()}.background());
        return;
    }
    m_shadow.paint(painter, rect().marginsRemoved(shadowMargins()), QuickCaptureView::cornerRadius);
}
