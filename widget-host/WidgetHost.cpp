/*
 * Ties the desktop's widget windows to the bundle's kinds, their timelines and the placement file.
 * m_windows is the shared state: adding or closing a window changes it, after which followKinds()
 * matches the followed timelines to it and savePlacements() writes it out. Entry changes flow back
 * from m_timelines to the windows of that kind. Clicks run the other way, through the view's hit
 * regions to an intent or a link.
 */
#include "widget-host/WidgetHost.h"

#include "platform/WakeObserver.h"
#include "widget-host/ScreenGrid.h"
#include "widget-host/TimeZoneObserver.h"
#include "widget-host/WidgetRenderer.h"
#include "widget-host/WidgetWindow.h"
#include "widget-host/WidgetWindowAccessible.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWidgetHost, "com.brindlewick.desktop.widgets.host")

namespace host {

// The members below are built from m_parts, since parts has been moved from; m_parts must
// therefore be declared ahead of them.
WidgetHost::WidgetHost(platform::WidgetBundleInterface* bundle, Parts parts, QObject* parent)
    : QObject(parent)
    , m_bundle(bundle)
    , m_parts(std::move(parts))
    , m_timelines(m_parts.clock)
    , m_placements(m_parts.placementsPath)
    , m_desktop(m_parts.desktopBus)
{
    WidgetWindowAccessible::install();
    // A quit reaches the application as a Quit event, which closes every
    // window before the application is closing down.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    // A new colour scheme changes no entry, so a repaint is enough here, without refreshParts().
    connect(&m_desktop, &platform::DesktopSettings::prefersDarkChanged, this, [this] {
        for (const QPointer<WidgetWindow>& window : std::as_const(m_windows)) {
            if (window)
                window->update();
        }
    });
    connect(&m_timelines, &WidgetTimelines::entryChanged, this, [this](const QString& kind) {
        for (const QPointer<WidgetWindow>& window : std::as_const(m_windows)) {
            if (window && window->kind() == kind) {
                window->refreshParts();
                window->update();
            }
        }
    });
}

WidgetHost::~WidgetHost()
{
    for (const QPointer<WidgetWindow>& window : std::as_const(m_windows))
        delete window.data();
}

void WidgetHost::observeSystem(QDBusConnection systemBus)
{
    auto* wake = new platform::WakeObserver(systemBus, this);
    connect(wake, &platform::WakeObserver::didWake, &m_timelines, &WidgetTimelines::requestReloadAll);
    auto* timeZone = new TimeZoneObserver(systemBus, this);
    connect(timeZone, &TimeZoneObserver::timeZoneChanged, &m_timelines, &WidgetTimelines::requestReloadAll);
}

std::optional<platform::WidgetKind> WidgetHost::kind(const QString& kind) const
{
    for (const platform::WidgetKind& offered : m_bundle->kinds()) {
        if (offered.kind == kind)
            return offered;
    }
    return std::nullopt;
}

// Creates all windows first, then follows their kinds in one go, and refreshes the parts last.
// Nothing is saved here, but a skipped unknown kind has no window and so drops out of the file at
// the next save.
void WidgetHost::showPlacedWidgets()
{
    for (const Placement& placement : m_placements.load()) {
        if (!kind(placement.kind)) {
            qCWarning(lcWidgetHost, "Placement of an unknown widget kind skipped: %s", qUtf8Printable(placement.kind));
            continue;
        }
        WidgetWindow* window = new WidgetWindow(this, *kind(placement.kind), m_bundle->view(placement.kind));
        m_windows.append(window);
        window->move(placement.position);
        window->show();
    }
    followKinds();
    for (WidgetWindow* window : windows())
        window->refreshParts();
    qCInfo(lcWidgetHost, "Showing %lld placed widgets", qlonglong(windows().size()));
}

// Null for a kind the bundle does not offer. The window joins m_windows before followKinds() and
// savePlacements(), as both work from that list.
WidgetWindow* WidgetHost::place(const QString& kindName, QPoint position)
{
    const std::optional<platform::WidgetKind> offered = kind(kindName);
    if (!offered)
        return nullptr;
    WidgetWindow* window = new WidgetWindow(this, *offered, m_bundle->view(kindName));
    m_windows.append(window);
    window->move(position);
    followKinds();
    window->refreshParts();
    window->show();
    savePlacements();
    return window;
}

WidgetWindow* WidgetHost::add(const QString& kindName, QScreen* screen)
{
    const std::optional<platform::WidgetKind> offered = kind(kindName);
    if (!offered)
        return nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen this is an empty rectangle: no cell fits, the cascade runs out, and the
    // widget goes to 0,0.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // In the order the windows were placed, which cascadedPlace() needs to step on from the latest
    // one.
    QList<QRect> taken;
    for (WidgetWindow* window : windows())
        taken.append(window->geometry());
    const QSize size = familySize(offered->family);
    const std::optional<QPoint> cell = ScreenGrid::firstFreePlace(size, available, taken);
    return place(kindName, cell ? *cell : ScreenGrid::cascadedPlace(size, available, taken));
}

// Only closes the window; the list, the timelines and the file are brought up to date in
// windowClosed().
void WidgetHost::remove(WidgetWindow* window)
{
    window->close();
}

void WidgetHost::windowClosed(WidgetWindow* window)
{
    // Windows closed by a quit must stay in the file, or the next start would show none.
    if (m_quitting || QCoreApplication::closingDown())
        return;
    // A window no longer in the list has been dealt with, so a second call neither unfollows nor
    // saves again.
    if (!m_windows.removeAll(window))
        return;
    followKinds();
    savePlacements();
}

// Leaves out windows deleted meanwhile, whose guarded pointers have become null.
QList<WidgetWindow*> WidgetHost::windows() const
{
    QList<WidgetWindow*> result;
    for (const QPointer<WidgetWindow>& window : m_windows) {
        if (window)
            result.append(window);
    }
    return result;
}

// A missing file marks the first start. Writing one right away makes the next start return false,
// even if the user places nothing; if that write fails, the gallery opens again.
bool WidgetHost::opensGalleryAtStart()
{
    if (QFileInfo::exists(m_placements.path()))
        return false;
    savePlacements();
    return true;
}

void WidgetHost::savePlacements() const
{
    QList<Placement> placements;
    for (WidgetWindow* window : windows())
        placements.append({window->kind(), window->pos()});
    if (!m_placements.save(placements))
        qCWarning(lcWidgetHost, "Could not write the widget placement to %s", qUtf8Printable(m_placements.path()));
}

// Follows a kind while at least one window shows it. With two windows of one kind, closing the
// first changes nothing and closing the second unfollows it. Kinds already followed are left
// alone, so their timelines are not started anew.
void WidgetHost::followKinds()
{
    QSet<QString> placed;
    for (WidgetWindow* window : windows())
        placed.insert(window->kind());
    for (const platform::WidgetKind& offered : m_bundle->kinds()) {
        if (placed.contains(offered.kind) && !m_timelines.follows(offered.kind))
            m_timelines.follow(offered.kind, m_bundle->provider(offered.kind));
        else if (!placed.contains(offered.kind) && m_timelines.follows(offered.kind))
            m_timelines.unfollow(offered.kind);
    }
}

// The point and the regions share coordinates that start at 0,0 of the given size. The first
// region with a named intent under the point wins; a click elsewhere, or on a region without one,
// opens the widget's own URL.
void WidgetHost::click(const QString& kindName, QPointF point, QSizeF size)
{
    const platform::WidgetEntryPtr entry = m_timelines.entry(kindName);
    const std::shared_ptr<platform::WidgetView> view = m_bundle->view(kindName);
    if (!entry || !view)
        return;
    for (const platform::WidgetHitRegion& region : view->hitRegions(QRectF(QPointF(0, 0), size), *entry)) {
        if (region.rect.contains(point) && !region.intent.name.isEmpty()) {
            runIntent(region.intent);
            return;
        }
    }
    openWidgetURL(view->widgetURL(*entry));
}

// Takes the intent by value because the caller's region is gone once the coroutine suspends. The
// caller drops the returned task, and QCoro lets the coroutine run on regardless.
QCoro::Task<> WidgetHost::runIntent(platform::WidgetIntent intent)
{
    const QPointer<WidgetHost> guard(this); // the host may go away while the intent runs
    try {
        const platform::WidgetIntentResult result = co_await m_bundle->runIntent(intent);
        // Has to come before any use of a member after the wait.
        if (!guard)
            co_return;
        if (result.openURL)
            openWidgetURL(*result.openURL);
        Q_EMIT intentFinished(intent);
    } catch (...) {
        // Uses only the coroutine's own copy of the intent, so it works even if the host is gone.
        // intentFinished is not emitted in this case.
        qCWarning(lcWidgetHost, "Widget intent %s ended with an exception", qUtf8Printable(intent.name));
    }
}

// Links from views and from intent results both pass through here, so the scheme check covers the
// two.
bool WidgetHost::openWidgetURL(const QUrl& url)
{
    if (!isWidgetLink(url)) {
        qCWarning(lcWidgetHost, "Refused to open a link that is not a brindlewick: link");
        return false;
    }
    return m_parts.urlOpener->open(url);
}

bool WidgetHost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        m_quitting = true;
    // Never swallows the event; the filter only notes the quit for windowClosed().
    return false;
}

platform::WidgetScheme WidgetHost::scheme() const
{
    return m_desktop.prefersDark() ? platform::WidgetScheme::dark : platform::WidgetScheme::light;
}

void WidgetHost::reloadAllTimelines()
{
    m_timelines.requestReloadAll();
}

} // namespace host
