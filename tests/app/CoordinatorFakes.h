#pragma once

#include "Brindlewick/app/AppCoordinator.h"

#include <QStringList>
#include <QUrl>
#include <memory>

// The coordinator's controllers replaced by fakes that write what they were
// asked into one log ("window.show", "capture.hide", "auth.open URL", …), so
// that a test reads what the coordinator did and in which order.
namespace CoordinatorFakes {

using Log = std::shared_ptr<QStringList>;

class FakeMainWindow : public MainWindowing {
public:
    explicit FakeMainWindow(Log log)
        : m_log(std::move(log))
    {
    }
    void show() override { m_log->append(QStringLiteral("window.show")); }
    void navigate(const QString& path) override { m_log->append(QStringLiteral("window.navigate ") + path); }
    // Leaves no line in the log, and stays false even after show().
    bool isWindowVisible() const override { return false; }
    BWWebView* webView() override
    {
        // Asking for the view is itself logged, so it counts when a test compares the whole log.
        m_log->append(QStringLiteral("window.webView"));
        return nullptr;
    }
    Log m_log;
};

class FakeCapture : public CapturePanelControlling {
public:
    explicit FakeCapture(Log log)
        : m_log(std::move(log))
    {
    }
    void toggle() override { m_log->append(QStringLiteral("capture.toggle")); }
    void toggleFromKey(quint32 userTime) override
    {
        // The log shows a key press as a plain "capture.toggle"; only this field tells the two
        // apart.
        lastUserTime = userTime;
        toggle();
    }
    void hide() override { m_log->append(QStringLiteral("capture.hide")); }
    void prewarm() override { m_log->append(QStringLiteral("capture.prewarm")); }
    void show(const std::optional<QString>& mode) override
    {
        // No mode gives "capture.show -", while an empty one ends after the space.
        m_log->append(QStringLiteral("capture.show ") + mode.value_or(QStringLiteral("-")));
    }
    Log m_log;
    quint32 lastUserTime = 0;
};

class FakeDock : public DockControlling {
public:
    explicit FakeDock(Log log)
        : m_log(std::move(log))
    {
    }
    void setBadge(qint64 count) override { m_log->append(QStringLiteral("dock.badge %1").arg(count)); }
    Log m_log;
};

class FakeNotifications : public NotificationPosting {
public:
    explicit FakeNotifications(Log log)
        : m_log(std::move(log))
    {
    }
    void registerCategory() override { m_log->append(QStringLiteral("notifications.category")); }
    void post(const QString& title, const QString& body, const std::optional<QString>& path) override
    {
        // One arg() call fills all three places in a single pass, so a "%2" inside the title stays
        // as it is.
        m_log->append(QStringLiteral("notify [%1] [%2] [%3]").arg(title, body, path.value_or(QStringLiteral("-"))));
    }
    Log m_log;
};

// Intercepts only the sign-in path "/api/auth/google" and takes every
// callback it is handed.
class FakeAuth : public AuthServicing {
public:
    explicit FakeAuth(Log log)
        : m_log(std::move(log))
    {
    }
    void openAuthUrl(const QUrl& url, BWWebView* view) override
    {
        m_log->append(QStringLiteral("auth.open ") + url.toString());
        lastView = view;
    }
    bool interceptNavigation(const QUrl& url, BWWebView*) override
    {
        m_log->append(QStringLiteral("auth.intercept ") + url.toString());
        // Host and query do not matter, but the path must match whole: "/api/auth/google?x=1" is
        // intercepted, "/api/auth/google/callback" is not.
        return url.path() == QLatin1String("/api/auth/google");
    }
    bool acceptCallback(const QString& link, const std::optional<QString>& provider) override
    {
        m_log->append(QStringLiteral("auth.callback ") + link + QLatin1Char(' ')
                      + provider.value_or(QStringLiteral("-")));
        return true;
    }
    Log m_log;
    // Not owned. Null before any openAuthUrl() and also after one given a null view; the log tells
    // which.
    BWWebView* lastView = nullptr;
};

class FakeSettings : public SettingsWindowControlling {
public:
    // Opening the settings leaves no trace in the log.
    void show() override { }
};
class FakeMenuBar : public MenuBarControlling { };
class FakeUpdater : public UpdaterControlling { };

} // namespace CoordinatorFakes
