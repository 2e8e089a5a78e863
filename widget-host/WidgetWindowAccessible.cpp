/*
 * Presents a widget window to assistive technology with its named parts as children. The factory
 * makes the interfaces for windows and parts, and install() has to run before the first of them is
 * asked for. Children are looked up in the window's current parts at each call, so an index holds
 * only until refreshParts() replaces them.
 */
#include "widget-host/WidgetWindowAccessible.h"

#include "widget-host/WidgetPart.h"
#include "widget-host/WidgetPartAccessible.h"
#include "widget-host/WidgetWindow.h"

namespace host {

namespace {

QAccessibleInterface* widgetAccessibleFactory(const QString&, QObject* object)
{
    if (auto* window = qobject_cast<WidgetWindow*>(object))
        return new WidgetWindowAccessible(window);
    if (auto* part = qobject_cast<WidgetPart*>(object))
        return new WidgetPartAccessible(part);
    // Null leaves other objects to the remaining factories.
    return nullptr;
}

} // namespace

WidgetWindowAccessible::WidgetWindowAccessible(WidgetWindow* window)
    : QAccessibleWidget(window, QAccessible::Window)
{
}

void WidgetWindowAccessible::install()
{
    // The static's initialiser runs once, so repeated calls install a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(widgetAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

WidgetWindow* WidgetWindowAccessible::widgetWindow() const
{
    return static_cast<WidgetWindow*>(widget());
}

int WidgetWindowAccessible::childCount() const
{
    return int(widgetWindow()->parts().size());
}

QAccessibleInterface* WidgetWindowAccessible::child(int index) const
{
    const QList<WidgetPart*> parts = widgetWindow()->parts();
    if (index < 0 || index >= parts.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(parts.at(index));
}

int WidgetWindowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    // An interface of some other kind of object casts to null, which is not in the list and gives
    // -1.
    return int(widgetWindow()->parts().indexOf(qobject_cast<WidgetPart*>(child->object())));
}

QAccessibleInterface* WidgetWindowAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* part = child(i);
        // Both sides are in screen coordinates; where parts overlap, the first in the view's order
        // wins.
        if (part && part->rect().contains(x, y))
            return part;
    }
    return nullptr;
}

} // namespace host
