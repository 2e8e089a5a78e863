#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class BWWebView;

// The coordinator's controllers that other parts of the shell provide. Each
// is an interface here, so that the coordinator, its launch order and its
// dispatcher stand on their own; where a wiring leaves a factory unset (as
// tests do), the coordinator makes a stand-in that does nothing.

// The floating quick-capture panel.
class CapturePanelControlling {
public:
    virtual ~CapturePanelControlling() = default;
    // Hides the panel when it is shown and has the focus, else shows it.
    virtual void toggle() = 0;
    // The global shortcut's toggle: `userTime` is the X server's time of the
    // key press, which lets the shown panel take the focus.
    virtual void toggleFromKey(quint32 userTime)
    {
        Q_UNUSED(userTime);
        toggle();
    }
    virtual void hide() = 0;
    // Builds the panel ahead of use and fetches the capture preference later.
    virtual void prewarm() = 0;
    // Shows the panel, in a mode ("voice", "note", "link", "file") when given.
    virtual void show(const std::optional<QString>& mode) { Q_UNUSED(mode); }
};

// The settings window.
class SettingsWindowControlling {
public:
    virtual ~SettingsWindowControlling() = default;
    virtual void show() = 0;
};

// The status item and its glance; made once, then left to itself.
class MenuBarControlling {
public:
    virtual ~MenuBarControlling() = default;
};

// The launcher entry: the badge and the dock menu.
class DockControlling {
public:
    virtual ~DockControlling() = default;
    // Every count from here up shows the same "99+".
    static constexpr qint64 BadgeOverflow = 100;
    // Shows the count on the launcher entry; 0 and below remove it.
    virtual void setBadge(qint64 count) = 0;
    // The launcher menu's three actions.
    virtual void quickCapture() { }
    virtual void newTask() { }
    virtual void openInbox() { }
};

// User notifications.
class NotificationPosting {
public:
    virtual ~NotificationPosting() = default;
    // Registers the one notification category; called once at launch.
    virtual void registerCategory() = 0;
    virtual void post(const QString& title, const QString& body, const std::optional<QString>& path) = 0;
};

// Software updates; started when made, when configured.
class UpdaterControlling {
public:
    virtual ~UpdaterControlling() = default;
    // A check the user asked for, or the explanation that updates are not
    // set up for this build.
    virtual void checkForUpdates() { }
};

// Browser sign-in.
class AuthServicing {
public:
    virtual ~AuthServicing() = default;
    virtual void openAuthUrl(const QUrl& url, BWWebView* webView) = 0;
    // True when the URL is a sign-in that the service took over.
    virtual bool interceptNavigation(const QUrl& url, BWWebView* webView) = 0;
    // Lands a sign-in callback link in the web app; false when no sign-in
    // is waiting for one.
    virtual bool acceptCallback(const QString& link, const std::optional<QString>& provider)
    {
        Q_UNUSED(link);
        Q_UNUSED(provider);
        return false;
    }
};
