#pragma once

#include "Brindlewick/glance/statusitem/StatusItemTypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

// A flat menu exported as com.canonical.dbusmenu, so the desktop's panel
// draws the status item's menu itself. Entries are fixed once exported but
// for their shortcuts, which `aboutToShow` lets the owner bring up to date;
// a "clicked" event on an entry emits `triggered` with its id.
class DBusMenu : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    static inline const QString interfaceName = QStringLiteral("com.canonical.dbusmenu");

    struct Entry {
        int id = 0; // 1 and up; 0 is the root
        QString label; // empty for a separator
        QStringList shortcut; // modifier names then the key, as hosts show them
    };

    explicit DBusMenu(QList<Entry> entries, QObject* parent = nullptr);

    const QList<Entry>& entries() const { return m_entries; }
    // Changes an entry's shortcut; the panel hears of it (ItemsPropertiesUpdated).
    // Returns whether it changed.
    bool setShortcut(int id, const QStringList& shortcut);
    // The whole layout from the root, as GetLayout answers it.
    DBusMenuLayoutItem layout() const;

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayoutItem& layout);
    DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    // The value of an item's property; an InvalidArgs error for an item or
    // a property that does not exist.
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    // The panel is about to show the menu (AboutToShow on any entry); the
    // owner may update shortcuts from here, before the answer goes out.
    void aboutToShow();
    void triggered(int id);
    // Part of the interface; this menu never changes once exported.
    void ItemsPropertiesUpdated(const DBusMenuItemPropertiesList& updated, const DBusMenuItemKeysList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    QVariantMap properties(int id, const QStringList& names) const;
    bool exists(int id) const;

    QList<Entry> m_entries;
    // A shortcut changed since the last AboutToShow began.
    bool m_changed = false;
};
