#pragma once

#include "Brindlewick/app/LaunchRequest.h"

#include <QObject>
#include <QString>

class AppCoordinator;
class SingleInstance;

// The application's delegate: the launch steps around the coordinator's
// start, reopen requests and URLs handed over by later launches.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(AppCoordinator& coordinator, QObject* parent = nullptr);

    // Before any window: the stored theme. (The notification service waits
    // for the main window's first frame, as part of the coordinator's start.)
    void applicationWillFinishLaunching();
    // The coordinator's start.
    void applicationDidFinishLaunching();
    // A later launch without a URL: the main window comes back and to the
    // front in every state (hidden, minimised, behind others or in front),
    // with the launch's activation token when it had one.
    void applicationShouldHandleReopen(const QString& activationToken);
    // A link a later launch handed over, as text; anything but our own
    // scheme is ignored.
    void handleURLEvent(const QString& text);
    // A launcher menu action, chosen while the application runs or at launch.
    void handleDockAction(LaunchRequest::DockAction action);
    // Takes the requests of later launches from `instance`, each with the
    // launch's activation token handed to the window system first.
    void follow(SingleInstance& instance);

private:
    AppCoordinator& m_coordinator;
};
