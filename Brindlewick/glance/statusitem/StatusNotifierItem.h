#pragma once

#include "Brindlewick/glance/statusitem/StatusItemTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QPoint>

class DBusMenu;

// Our entry in the desktop's status area over the status-notifier protocol:
// icon, title, tooltip and a short label beside the icon (the meeting
// countdown), a click (Activate) and a right click (ContextMenu) at a point,
// and the menu exported beside it. It registers with the watcher whenever one
// runs (again after the watcher restarts, and again when the watcher drops it
// while it is still shown, a few times at most) and leaves the bus while
// hidden.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
    static inline const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");
    // How often the item registers again after the watcher dropped it while
    // it was shown, until it is published anew or the watcher restarts.
    static constexpr int maxReregistrations = 5;

    StatusNotifierItem(QDBusConnection bus, QString id, DBusMenu* menu, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a watcher runs on the bus now.
    bool hasWatcher() const;
    // Whether the watcher has taken our registration.
    bool isRegistered() const { return m_registered; }
    // The bus name the item is published under while shown.
    QString serviceName() const { return m_serviceName; }

    // Publishes the item (and registers it when a watcher runs) or withdraws it.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    StatusIconPixmaps iconPixmap() const { return m_icon; }
    void setIcon(const QImage& image);
    // The icon by name, looked up first in `themePath`; the pixmaps stay as
    // the fallback of hosts that find no icon of that name.
    QString iconName() const { return m_iconName; }
    QString iconThemePath() const { return m_iconThemePath; }
    void setIconName(const QString& name, const QString& themePath);
    StatusToolTip toolTip() const { return m_toolTip; }
    void setToolTip(const QString& title, const QString& text);
    QString label() const { return m_label; }
    QString labelGuide() const { return m_labelGuide; }
    // Announces a new label only when it differs from the one shown.
    void setLabel(const QString& label, const QString& guide);

    // Called through the bus (the adaptor) and by tests.
    void activate(int x, int y);
    void contextMenu(int x, int y);

Q_SIGNALS:
    void activated(QPoint point);
    void contextMenuRequested(QPoint point);
    // A watcher appeared (true) or went away (false).
    void watcherChanged(bool present);
    void registeredChanged(bool registered);

    // Relayed to the bus by the adaptor.
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private Q_SLOTS:
    // The watcher's word that it no longer lists `item`.
    void itemUnregistered(const QString& item);

private:
    void publish();
    void withdraw();
    void registerWithWatcher();

    QDBusConnection m_bus;
    QString m_id;
    DBusMenu* m_menu;
    QDBusServiceWatcher m_watcher;
    QString m_serviceName;
    bool m_shown = false;
    bool m_published = false;
    bool m_registered = false;
    int m_reregistrations = 0;
    QString m_title;
    StatusIconPixmaps m_icon;
    QString m_iconName;
    QString m_iconThemePath;
    StatusToolTip m_toolTip;
    QString m_label;
    QString m_labelGuide;
};
