#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The ways from the status item and the glance into the rest of the
// application. The coordinator fills them when it makes the menu-bar
// controller; each does nothing until it is set.
struct GlanceShell {
    // Show the settings window.
    std::function<void()> showSettings = [] {};
    // Show the main window, navigate it to the path (empty: leave it where it
    // is) and
    // bring the application to the front.
    std::function<void(const QString& path)> showMain = [](const QString&) {};
    // Hand a link to the desktop; the application stays where it is.
    std::function<void(const QUrl& url)> openURL;
    // Hide the capture panel when it is the visible active window, else show it.
    std::function<void()> toggleCapture = [] {};
    // Check for updates, or say that updates are not set up.
    std::function<void()> checkForUpdates = [] {};
    // Quit the application.
    std::function<void()> quit = [] {};
};
