/*
 * Keeps an item's command and tag as dynamic properties on the QAction, so no separate table has
 * to follow the items' lifetimes.
 */
#include "Brindlewick/shell/menu/MenuCommand.h"

#include <QAction>

namespace {
constexpr const char* CommandProperty = "bwMenuCommand";
constexpr const char* TagProperty = "bwMenuTag";
} // namespace

void setMenuCommand(QAction* action, MenuCommand command)
{
    action->setProperty(CommandProperty, int(command));
}

MenuCommand menuCommand(const QAction* action)
{
    const QVariant value = action->property(CommandProperty);
    return value.isValid() ? MenuCommand(value.toInt()) : MenuCommand::none;
}

void setMenuTag(QAction* action, int tag)
{
    action->setProperty(TagProperty, tag);
}

// An untagged item gives 0, which matches neither of the MenuTag values.
int menuTag(const QAction* action)
{
    return action->property(TagProperty).toInt();
}
