#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWebEngineView;
class QWidget;

// The ways from the main menu into the rest of the application. The
// coordinator's wiring fills them when it builds the menu; each does nothing
// until it is set.
struct MenuShell {
    // Show the main window (without bringing the application to the front).
    std::function<void()> showMainWindow = [] {};
    // Move the main window's web app to an in-app path.
    std::function<void(const QString& path)> navigate = [](const QString&) {};
    // Bring the application to the front.
    std::function<void()> activate = [] {};
    // Show the main window and send the web app a command.
    std::function<void(const QString& name)> sendCommand = [](const QString&) {};
    // Hide the capture panel when it is the visible active window, else show it.
    std::function<void()> toggleCapture = [] {};
    std::function<void()> openSettings = [] {};
    // Check for updates, or say that updates are not set up.
    std::function<void()> checkForUpdates = [] {};
    // Hand a link to the desktop (the default browser or mail program).
    std::function<void(const QUrl& url)> openURL = [](const QUrl&) {};
    // The main window and its web view; none before they are made.
    std::function<QWidget*()> mainWindow = [] { return static_cast<QWidget*>(nullptr); };
    std::function<QWebEngineView*()> webView = [] { return static_cast<QWebEngineView*>(nullptr); };
    // The quick-capture shortcut in force, as the user reads it.
    std::function<QString()> captureShortcutText = [] { return QString(); };
    // The application's short version when the build names none.
    std::function<QString()> fallbackVersion = [] { return QStringLiteral("0"); };
};
