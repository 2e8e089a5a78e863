/*
 * Puts one status-area entry on the bus: an adaptor answers property reads and calls from the
 * item's stored fields, and the item keeps its bus name and its registration with the watcher in
 * step. Showing exports the objects, takes the name and then registers; hiding undoes this.
 * Registration is asynchronous, so m_published says whether the item is on the bus and
 * m_registered whether the watcher accepted it. Setters store a value and then emit a signal that
 * the adaptor relays to the bus, while clicks come back as Qt signals.
 */
#include "Brindlewick/glance/statusitem/StatusNotifierItem.h"

#include "Brindlewick/glance/statusitem/DBusMenu.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStatusItem, "com.brindlewick.desktop.statusitem")

namespace {

// The org.kde.StatusNotifierItem interface over the item.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(StatusIconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(StatusIconPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(StatusIconPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(StatusToolTip ToolTip READ toolTip)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
public:
    // The item must be the parent: Qt looks for adaptors among an object's children when it is
    // registered with ExportAdaptors. The parent also owns the adaptor, so m_item stays valid for
    // the adaptor's life.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item)
        , m_item(item)
    {
        // Forwards signals of the item to the adaptor's signals of the same name and parameters. A
        // signature changed on one side only would stop reaching the bus.
        setAutoRelaySignals(true);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item->id(); }
    QString title() const { return m_item->title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    StatusIconPixmaps iconPixmap() const { return m_item->iconPixmap(); }
    QString iconName() const { return m_item->iconName(); }
    QString iconThemePath() const { return m_item->iconThemePath(); }
    StatusIconPixmaps noPixmaps() const { return {}; }
    StatusToolTip toolTip() const { return m_item->toolTip(); }
    // Tells hosts that the item is more than a menu, so that a plain click arrives as Activate.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::menuPath); }
    QString label() const { return m_item->label(); }
    QString labelGuide() const { return m_item->labelGuide(); }

public Q_SLOTS:
    void Activate(int x, int y) { m_item->activate(x, y); }
    // Treated like a primary click, so both end in the same activated signal.
    void SecondaryActivate(int x, int y) { m_item->activate(x, y); }
    void ContextMenu(int x, int y) { m_item->contextMenu(x, y); }
    // Does nothing, but the slot has to exist for a host's call to get a normal reply instead of
    // an unknown-method error.
    void Scroll(int, const QString&) { }

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem* m_item;
};

} // namespace

// m_watcher is built from m_bus, since `bus` has been moved from by then; this relies on m_bus
// being declared before it in the class.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, DBusMenu* menu, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_id(std::move(id))
    , m_menu(menu)
    , m_watcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    registerStatusItemTypes();
    new StatusNotifierItemAdaptor(this);
    // Counts items across the process, so that two of them get different names: in process 4242
    // the first ends in -4242-1, the second in -4242-2.
    static int instance = 0;
    m_serviceName =
        QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++instance);
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // Cleared before registering, because the reply handler reports only a change:
                // with the old true left in place, a new success would go unannounced.
                m_registered = false;
                m_reregistrations = 0;
                const bool present = !newOwner.isEmpty();
                // A restarted watcher knows nothing of us: register again.
                if (present && m_published)
                    registerWithWatcher();
                if (!present)
                    Q_EMIT registeredChanged(false);
                Q_EMIT watcherChanged(present);
            });
    // A watcher may drop an item whose name is still on the bus: GNOME's
    // extension does when the news that the item's name has an owner reaches
    // it after it read the item's properties (it forgets them, and its
    // second reading fails). Such an item would stay missing from the panel
    // for the whole session.
    if (m_bus.isConnected()
        && !m_bus.connect(watcherService, watcherPath, watcherInterface,
                          QStringLiteral("StatusNotifierItemUnregistered"), this, SLOT(itemUnregistered(QString))))
        qCWarning(lcStatusItem) << "Could not follow the status-item watcher's list:" << m_bus.lastError().message();
}

StatusNotifierItem::~StatusNotifierItem()
{
    withdraw();
}

bool StatusNotifierItem::hasWatcher() const
{
    // The interface pointer is tested before use, as a connection without a bus has none. The
    // question to the bus waits for its answer, and a failed reply reads as false.
    return m_bus.isConnected() && m_bus.interface() && m_bus.interface()->isServiceRegistered(watcherService);
}

void StatusNotifierItem::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown)
        publish();
    else
        withdraw();
}

void StatusNotifierItem::publish()
{
    if (m_published || !m_bus.isConnected())
        return;
    // The objects are exported before the name is taken, so that a host reacting to the name can
    // already read the properties and the menu.
    m_bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors);
    if (m_menu)
        m_bus.registerObject(menuPath, m_menu,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                 | QDBusConnection::ExportAllSignals);
    m_bus.registerService(m_serviceName);
    // Set before registering, since the reply handler counts a success only while the item is
    // published.
    m_published = true;
    m_reregistrations = 0;
    // Without a watcher nothing is sent now; the owner-change handler registers the item once one
    // appears, because m_published is already true.
    if (hasWatcher())
        registerWithWatcher();
}

void StatusNotifierItem::withdraw()
{
    if (!m_published)
        return;
    // Cleared first, so that a registration reply or a watcher's drop notice arriving later is not
    // taken for a live item.
    m_published = false;
    // Hosts drop an item whose bus name goes away.
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(itemPath);
    if (m_menu)
        m_bus.unregisterObject(menuPath);
    if (m_registered) {
        m_registered = false;
        Q_EMIT registeredChanged(false);
    }
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherInterface,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // Owned by the item, so a reply still pending when the item is destroyed cannot call into it.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* reply) {
        reply->deleteLater();
        // A success that arrives after the item was withdrawn counts as not registered.
        const bool ok = !reply->isError() && m_published;
        if (ok == m_registered)
            return;
        m_registered = ok;
        Q_EMIT registeredChanged(ok);
    });
}

void StatusNotifierItem::itemUnregistered(const QString& item)
{
    // Watchers name an item by its bus name, some with its path after it.
    if (!m_published || (item != m_serviceName && item != m_serviceName + itemPath))
        return;
    if (m_registered) {
        m_registered = false;
        Q_EMIT registeredChanged(false);
    }
    // With a limit of 5, the first five drops each register again and raise the count from 0 to 5;
    // the sixth logs 6 and stops. A successful registration does not reset the count, otherwise a
    // watcher that accepts and drops in turn would keep this going without end.
    if (m_reregistrations >= maxReregistrations) {
        qCWarning(lcStatusItem) << "The status-item watcher dropped the item" << m_reregistrations + 1
                                << "times; not registering it again";
        return;
    }
    ++m_reregistrations;
    registerWithWatcher();
}

void StatusNotifierItem::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    // Stored before the signal, which carries no value: hosts answer it by reading the property
    // again.
    m_title = title;
    Q_EMIT NewTitle();
}

void StatusNotifierItem::setIcon(const QImage& image)
{
    // Replaces the whole list with a single size. Unlike the other setters it does not compare, so
    // each call announces a new icon.
    m_icon = {StatusIconPixmap::fromImage(image)};
    Q_EMIT NewIcon();
}

void StatusNotifierItem::setIconName(const QString& name, const QString& themePath)
{
    if (name == m_iconName && themePath == m_iconThemePath)
        return;
    m_iconName = name;
    m_iconThemePath = themePath;
    Q_EMIT NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text)
{
    if (title == m_toolTip.title && text == m_toolTip.text)
        return;
    // Only the texts change; the tooltip's own icon name and icons keep their empty defaults.
    m_toolTip.title = title;
    m_toolTip.text = text;
    Q_EMIT NewToolTip();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide)
{
    if (label == m_label && guide == m_labelGuide)
        return;
    m_label = label;
    m_labelGuide = guide;
    // This signal carries both values, so a host can update the label without reading it back.
    Q_EMIT XAyatanaNewLabel(label, guide);
}

void StatusNotifierItem::activate(int x, int y)
{
    Q_EMIT activated(QPoint(x, y));
}

void StatusNotifierItem::contextMenu(int x, int y)
{
    Q_EMIT contextMenuRequested(QPoint(x, y));
}

#include "StatusNotifierItem.moc"
