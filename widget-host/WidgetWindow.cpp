/*
 * Shows one widget and turns mouse input into clicks and moves. Painting and the named parts both
 * fetch the entry in force from the host's timelines each time, so the window holds no copy that
 * could go stale. A left press stays undecided until the pointer has gone far enough for a drag;
 * the release then either saves the placements or clicks. Adding, removing and closing are passed
 * to the host.
 */
#include "widget-host/WidgetWindow.h"

#include "platform/DesktopLayer.h"
#include "widget-host/GalleryWindow.h"
#include "widget-host/ScreenGrid.h"
#include "widget-host/WidgetPart.h"
#include "widget-host/WidgetHost.h"
#include "widget-host/WidgetRenderer.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QPainter>

namespace host {

WidgetWindow::WidgetWindow(WidgetHost* host, platform::WidgetKind kind, std::shared_ptr<platform::WidgetView> view)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    , m_host(host)
    , m_kind(std::move(kind))
    , m_view(std::move(view))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(m_kind.displayName);
    setFixedSize(familySize(m_kind.family));
    // Below normal windows and on every workspace from the first map on,
    // and in no switcher.
    winId();
    // windowHandle() is null until a native window exists, which is why winId() is called first.
    platform::DesktopLayer::keepOnDesktop(windowHandle());
}

void WidgetWindow::paintEvent(QPaintEvent*)
{
    const platform::WidgetEntryPtr entry = m_host->timelines().entry(m_kind.kind);
    // A kind with no entry in force leaves the window unpainted.
    if (!entry || !m_view)
        return;
    QPainter painter(this);
    m_view->paint(painter, paintedBounds(size(), devicePixelRatioF()), *entry, m_host->scheme());
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->position().toPoint();
        m_dragging = false;
    }
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    // Positions are relative to the window, which itself moves, so the press point stays the fixed
    // reference. Pressed at (20, 30) with the pointer now at (50, 30), the window moves by (30,
    // 0), which puts the pointer back over (20, 30).
    const QPoint offset = event->position().toPoint() - *m_pressedAt;
    // The threshold holds only until the drag begins; after that even a move of one pixel is
    // followed.
    if (!m_dragging && offset.manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // The widget stays whole on the screen the pointer is on.
    QScreen* target = QGuiApplication::screenAt(event->globalPosition().toPoint());
    if (!target)
        target = screen();
    move(ScreenGrid::keptInside(QRect(pos() + offset, size()), target->availableGeometry()));
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a left press seen by this window is no click.
    if (event->button() != Qt::LeftButton || !m_pressedAt)
        return;
    m_pressedAt.reset();
    if (m_dragging) {
        m_dragging = false;
        m_host->savePlacements();
        return;
    }
    click(event->position());
}

// Mouse releases and WidgetPart::press() meet here, so both follow the same rule.
void WidgetWindow::click(QPointF point)
{
    m_host->click(m_kind.kind, point, QSizeF(size()));
}

// Parts are replaced only when a rectangle, intent or name differs, or their number or order does.
// Otherwise the objects stay, and assistive technology keeps the ones it already knows.
void WidgetWindow::refreshParts()
{
    QList<platform::WidgetHitRegion> named;
    const platform::WidgetEntryPtr entry = m_host->timelines().entry(m_kind.kind);
    if (entry && m_view) {
        for (const platform::WidgetHitRegion& region : m_view->hitRegions(QRectF(rect()), *entry)) {
            if (!region.accessibleName.isEmpty())
                named.append(region);
        }
    }
    // Given both end iterators, std::equal also finds lists of different length unequal.
    const bool same = std::equal(named.cbegin(), named.cend(), m_parts.cbegin(), m_parts.cend(),
                                 [](const platform::WidgetHitRegion& region, const WidgetPart* part) {
                                     return region.rect == part->region().rect
                                         && region.intent == part->region().intent
                                         && region.accessibleName == part->region().accessibleName;
                                 });
    if (same)
        return;
    // The list is emptied before the parts are deleted, so parts() gives out no pointer to a part
    // being destroyed.
    qDeleteAll(std::exchange(m_parts, {}));
    for (const platform::WidgetHitRegion& region : std::as_const(named))
        m_parts.append(new WidgetPart(region, this));
    // Sent once the new parts are in the list, since a listener may ask for the children straight
    // away.
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
}

void WidgetWindow::closeEvent(QCloseEvent* event)
{
    // The host tells a user's close from the application quitting.
    m_host->windowClosed(this);
    QWidget::closeEvent(event);
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QMenu* add = menu.addMenu(tr("Add Widget"));
    for (const platform::WidgetKind& offered : m_host->bundle()->kinds()) {
        // The new widget goes on the screen this window was on when the menu opened.
        add->addAction(offered.displayName, this,
                       [host = m_host, kind = offered.kind, on = screen()] { host->add(kind, on); });
    }
    menu.addAction(tr("Widget Gallery…"), this, [host = m_host] { GalleryWindow::showFor(host); });
    menu.addSeparator();
    menu.addAction(tr("Remove Widget"), this, [this] { m_host->remove(this); });
    menu.exec(event->globalPos());
}

} // namespace host
