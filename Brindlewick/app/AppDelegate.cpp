/*
 * Turns the launch steps and the requests of later launches into calls on the coordinator.
 * follow() connects the signals of the single-instance object, and each route takes the activation
 * token before it acts, so the token is in place when a window is raised.
 * applicationWillFinishLaunching() has to run before applicationDidFinishLaunching(), so that the
 * theme is applied before the first window.
 */
#include "Brindlewick/app/AppDelegate.h"

#include "Brindlewick/app/AppCoordinator.h"
#include "Brindlewick/app/LaunchRequest.h"
#include "Brindlewick/app/SingleInstance.h"
#include "Brindlewick/app/StartupActivation.h"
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

void AppDelegate::applicationShouldHandleReopen(const QString& activationToken)
{
    StartupActivation::take(activationToken);
    m_coordinator.showMainWindow();
}

void AppDelegate::handleURLEvent(const QString& text)
{
    if (const std::optional<QString> link = LaunchRequest::acceptedLink(text))
        m_coordinator.handleDeepLink(*link);
}

void AppDelegate::handleDockAction(LaunchRequest::DockAction action)
{
    // Makes the dock on first use, so an action chosen at launch works before a badge has been
    // set.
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

void AppDelegate::follow(SingleInstance& instance)
{
    // With this as the context, the connection ends with the delegate, so the lambda cannot run on
    // a destroyed one.
    connect(&instance, &SingleInstance::linkReceived, this, [this](const QString& link, const QString& token) {
        StartupActivation::take(token);
        handleURLEvent(link);
    });
    connect(&instance, &SingleInstance::dockActionRequested, this,
            [this](LaunchRequest::DockAction action, const QString& token) {
                StartupActivation::take(token);
                handleDockAction(action);
            });
    connect(&instance, &SingleInstance::reopenRequested, this, &AppDelegate::applicationShouldHandleReopen);
}
