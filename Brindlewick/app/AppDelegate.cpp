#include "Brindlewick/app/AppDelegate.h"

#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/app/LaunchRequest.h"
#include "Brindlewick/shell/window/ShellTheme.h"

AppDelegate::AppDelegate(AppCoordinator& coordinator, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
{
}

void AppDelegate::applicationWillFinishLaunching()
{
    ShellTheme::current().apply();
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_coordinator.start();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        m_coordinator.showMainWindow();
    return true;
}

void AppDelegate::handleURLEvent(const QString& text)
{
    if (const std::optional<QString> link = LaunchRequest::acceptedLink(text))
        m_coordinator.handleDeepLink(*link);
}

void AppDelegate::handleDockAction(LaunchRequest::DockAction action)
{
    DockControlling& dock = m_coordinator.dock();
    switch (action) {
    case LaunchRequest::DockAction::QuickCapture:
        dock.quickCapture();
        break;
    case LaunchRequest::DockAction::NewTask:
        dock.newTask();
        break;
    case LaunchRequest::DockAction::OpenInbox:
        dock.openInbox();
        break;
    }
}
