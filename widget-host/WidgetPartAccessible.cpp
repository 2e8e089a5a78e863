/*
 * Answers assistive technology's questions about one part by reading the part and its window at
 * each call, keeping no state of its own. Whether the part is a button decides its role, its
 * action interface and its action names alike, so the three agree.
 */
#include "widget-host/WidgetPartAccessible.h"

#include "widget-host/WidgetPart.h"
#include "widget-host/WidgetWindow.h"

namespace host {

WidgetPartAccessible::WidgetPartAccessible(WidgetPart* part)
    : QAccessibleObject(part)
{
}

WidgetPart* WidgetPartAccessible::part() const
{
    return static_cast<WidgetPart*>(object());
}

QAccessibleInterface* WidgetPartAccessible::parent() const
{
    // Leads back to the window's interface, which lists this part among its children.
    return QAccessible::queryAccessibleInterface(part()->window());
}

QAccessibleInterface* WidgetPartAccessible::child(int) const
{
    return nullptr;
}

int WidgetPartAccessible::childCount() const
{
    return 0;
}

int WidgetPartAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QString WidgetPartAccessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? part()->region().accessibleName : QString();
}

QAccessible::Role WidgetPartAccessible::role() const
{
    return part()->isButton() ? QAccessible::Button : QAccessible::StaticText;
}

QAccessible::State WidgetPartAccessible::state() const
{
    QAccessible::State state;
    state.invisible = !part()->window()->isVisible();
    return state;
}

QRect WidgetPartAccessible::rect() const
{
    // Grown outwards to whole pixels, so no edge of the region is cut off: x 10.4 with width 20.2
    // becomes x 10 with width 21.
    const QRect local = part()->region().rect.toAlignedRect();
    return QRect(part()->window()->mapToGlobal(local.topLeft()), local.size());
}

void* WidgetPartAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: the caller gets a bare void pointer, and the action base sits at another
    // address than the object's first base.
    if (type == QAccessible::ActionInterface && part()->isButton())
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList WidgetPartAccessible::actionNames() const
{
    return part()->isButton() ? QStringList{pressAction()} : QStringList();
}

void WidgetPartAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction() && part()->isButton())
        part()->press();
}

QStringList WidgetPartAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace host
