/*
 * Answers a desktop panel's D-Bus calls about a flat menu: one root with id 0 and a list of
 * entries directly under it. Layout and property replies are built afresh from the entry list
 * through the same property builder, so a changed shortcut shows in the next reply. Clicks come in
 * through the event calls and leave as a signal carrying the entry's id. Before the menu opens,
 * the owner gets a signal during which it may change shortcuts, and the reply tells the panel
 * whether any did.
 */
#include "Brindlewick/glance/statusitem/DBusMenu.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace {

// An empty name list asks for everything; names the item lacks are left out, not sent as empty
// values.
QVariantMap filtered(const QVariantMap& all, const QStringList& names)
{
    if (names.isEmpty())
        return all;
    QVariantMap picked;
    for (const QString& name : names)
        if (all.contains(name))
            picked.insert(name, all.value(name));
    return picked;
}

} // namespace

DBusMenu::DBusMenu(QList<Entry> entries, QObject* parent)
    : QObject(parent)
    , m_entries(std::move(entries))
{
    registerStatusItemTypes();
}

bool DBusMenu::exists(int id) const
{
    return id == 0 || std::any_of(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
}

// An id that matches nothing yields an empty map, which GetProperty turns into an error.
QVariantMap DBusMenu::properties(int id, const QStringList& names) const
{
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return filtered(all, names);
    }
    for (const Entry& entry : m_entries) {
        if (entry.id != id)
            continue;
        // An empty label makes a separator, and only separators carry "type"; Event relies on that
        // to ignore clicks on them.
        if (entry.label.isEmpty()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), entry.label);
            all.insert(QStringLiteral("enabled"), true);
            all.insert(QStringLiteral("visible"), true);
            if (!entry.shortcut.isEmpty()) {
                // The property is a list of key combinations, each itself a list of strings, so
                // the single shortcut is wrapped once more: Control, S goes out as [[Control, S]].
                QDBusArgument shortcut;
                shortcut.beginArray(qMetaTypeId<QStringList>());
                shortcut << entry.shortcut;
                shortcut.endArray();
                all.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcut));
            }
        }
    }
    return filtered(all, names);
}

DBusMenuLayoutItem DBusMenu::layout() const
{
    DBusMenuLayoutItem root{0, properties(0, {}), {}};
    for (const Entry& entry : m_entries)
        root.children.append({entry.id, properties(entry.id, {}), {}});
    return root;
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayoutItem& layout)
{
    if (parentId != 0) {
        // A leaf: itself, without children.
        layout = {parentId, properties(parentId, propertyNames), {}};
        return 1;
    }
    layout = {0, properties(0, propertyNames), {}};
    // With one level below the root, any depth but 0 gives the same answer, negative depths
    // included.
    if (recursionDepth != 0)
        for (const Entry& entry : m_entries)
            layout.children.append({entry.id, properties(entry.id, propertyNames), {}});
    return 1;
}

DBusMenuItemPropertiesList DBusMenu::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemPropertiesList result;
    const QList<int> wanted = ids.isEmpty() ? [this] {
        QList<int> all{0};
        for (const Entry& entry : m_entries)
            all.append(entry.id);
        return all;
    }()
                                            : ids;
    for (int id : wanted)
        if (exists(id))
            result.append({id, properties(id, propertyNames)});
    return result;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name)
{
    const QVariantMap found = properties(id, {name});
    if (!found.contains(name)) {
        // A variant holding nothing cannot be sent: without an error the
        // caller would wait for an answer that never comes.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no property %1 on item %2").arg(name).arg(id));
        // After the error reply Qt drops this value; only a direct C++ caller receives it.
        return QDBusVariant(QString());
    }
    return QDBusVariant(found.value(name));
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    if (id != 0 && eventId == QLatin1String("clicked") && exists(id)
        && !properties(id, {}).contains(QStringLiteral("type")))
        Q_EMIT triggered(id);
}

// Unknown ids are collected and returned while the remaining events are still handled.
QList<int> DBusMenu::EventGroup(const DBusMenuEventList& events)
{
    QList<int> errors;
    for (const DBusMenuEvent& event : events) {
        if (!exists(event.id)) {
            errors.append(event.id);
            continue;
        }
        Event(event.id, event.eventId, event.data, event.timestamp);
    }
    return errors;
}

bool DBusMenu::setShortcut(int id, const QStringList& shortcut)
{
    for (Entry& entry : m_entries) {
        if (entry.id != id || entry.shortcut == shortcut)
            continue;
        entry.shortcut = shortcut;
        m_changed = true;
        DBusMenuItemProperties updated{id, properties(id, {})};
        DBusMenuItemKeysList removed;
        // An emptied shortcut is absent from the updated properties, so it must be named as
        // removed for the panel to drop it.
        if (shortcut.isEmpty())
            removed.append({id, {QStringLiteral("shortcut")}});
        Q_EMIT ItemsPropertiesUpdated({updated}, removed);
        return true;
    }
    return false;
}

bool DBusMenu::AboutToShow(int)
{
    // True tells the panel to fetch the layout again.
    m_changed = false;
    // The flag is reset before this signal and read after it, so only slots that run directly,
    // calling setShortcut before the emit returns, count in the answer.
    Q_EMIT aboutToShow();
    return m_changed;
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    for (int id : ids)
        if (!exists(id))
            idErrors.append(id);
    return {};
}
