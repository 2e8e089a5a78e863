#pragma once

#include "Brindlewick/shell/dock/LauncherEntry.h"
#include "Brindlewick/shell/seams/ControllerSeams.h"

#include <QString>
#include <functional>

// The launcher's badge and the launcher menu's three actions ("Quick
// Capture", "New Task", "Open Inbox": the desktop entry's actions, which
// reach the running instance over the single-instance socket).
class DockController final : public DockControlling {
public:
    struct Hooks {
        // Toggles the capture panel, as the menu's "Quick Capture" does.
        std::function<void()> toggleCapture;
        // Shows the main window and sends the web app a command.
        std::function<void(const QString& name)> sendCommand;
        // Shows the main window at an in-app path, in front.
        std::function<void(const QString& path)> showMainWindowAt;
    };

    explicit DockController(Hooks hooks, QDBusConnection bus = QDBusConnection::sessionBus());

    // The badge's text for a count: "1" to "99", "99+" from 100 up, nothing
    // (no badge) for 0 and below.
    static QString badgeLabel(qint64 count);

    // The launcher shows the label's number; from 100 up it is given 100,
    // the protocol having no text of its own.
    void setBadge(qint64 count) override;
    void quickCapture() override;
    void newTask() override;
    void openInbox() override;

private:
    Hooks m_hooks;
    LauncherEntry m_entry;
};
