/*
 * Turns a count into the launcher's badge and passes the launcher menu's actions to the hooks,
 * where an unset hook makes its action do nothing.
 */
#include "Brindlewick/shell/dock/DockController.h"

#include <algorithm>

DockController::DockController(Hooks hooks, QDBusConnection bus)
    : m_hooks(std::move(hooks))
    , m_entry(std::move(bus))
{
}

QString DockController::badgeLabel(qint64 count)
{
    if (count <= 0)
        return {};
    if (count >= BadgeOverflow)
        return QStringLiteral("99+");
    return QString::number(count);
}

void DockController::setBadge(qint64 count)
{
    // The label decides visibility, so text and badge cannot disagree: 150 is sent as 100 and
    // shown, 0 or -3 as 0 and hidden.
    const bool visible = !badgeLabel(count).isEmpty();
    m_entry.update(visible ? std::min(count, BadgeOverflow) : 0, visible);
}

void DockController::quickCapture()
{
    if (m_hooks.toggleCapture)
        m_hooks.toggleCapture();
}

void DockController::newTask()
{
    if (m_hooks.sendCommand)
        m_hooks.sendCommand(QStringLiteral("new-task"));
}

void DockController::openInbox()
{
    if (m_hooks.showMainWindowAt)
        m_hooks.showMainWindowAt(QStringLiteral("/inbox"));
}
