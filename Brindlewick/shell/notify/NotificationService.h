#pragma once

#include "Brindlewick/shell/seams/ControllerSeams.h"
#include "Brindlewick/support/SharedOutcome.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>
#include <optional>

class DesktopNotifications;
struct NotificationRequest;

// Posts the application's notifications (for the page's "notify" and
// "capture-saved" messages) and takes the user to a notification's in-app
// path when it is clicked.
//
// Posting returns at once. The first post asks for a notification server,
// and posts that meet that question in flight wait for its one answer; while
// no server answers, posts are dropped (with one log line each). A path is
// kept only when it is an in-app path of the web app's host, and checked
// again when the notification is clicked. The sound plays only while the
// application is not in front. Main thread only.
class NotificationService : public QObject, public NotificationPosting {
    Q_OBJECT
public:
    static inline const QString categoryIdentifier = QStringLiteral("BW_GENERAL");
    static inline const QString pathKey = QStringLiteral("path");

    struct Hooks {
        // The web app's URL, read at each use.
        std::function<QUrl()> appURL;
        // Shows the main window, navigates to the path when there is one, and
        // brings the application to the front.
        std::function<void(const std::optional<QString>& path)> openMainWindow;
        // Hands the window system the activation token the notification
        // server sent with the click (empty when it sent none), just before
        // openMainWindow.
        std::function<void(const QString& token)> takeActivationToken;
        // Whether the application is in front now.
        std::function<bool()> isInForeground;
    };

    // Talks to the notification server on `bus`, and listens for its answers
    // from now on, so that no click is missed.
    NotificationService(QDBusConnection bus, Hooks hooks, QObject* parent = nullptr);

    DesktopNotifications& centre() { return *m_centre; }

    // The one category; the desktop's servers have nothing to register, so it
    // is only remembered.
    void registerCategory() override;
    bool hasRegisteredCategory() const { return m_categoryRegistered; }
    void post(const QString& title, const QString& body, const std::optional<QString>& path) override;

    // The longest title and body handed to the server, in UTF-16 code units;
    // a longer text is cut and ends in "…".
    static constexpr qsizetype MaximumTitleLength = 256;
    static constexpr qsizetype MaximumBodyLength = 4096;

    // The title trimmed of whitespace and newlines; "Brindlewick" when nothing
    // is left.
    static QString resolvedTitle(const QString& title);
    // `text` when it has at most `maximum` code units; else its start, never
    // half of a surrogate pair, and "…", `maximum` code units at most.
    static QString clipped(const QString& text, qsizetype maximum);
    // The trimmed path when it begins with one "/", holds no backslash and
    // stays on the host of `appURL` once resolved against it; else nothing.
    static std::optional<QString> sanitizedPath(const std::optional<QString>& path, const QUrl& appURL);
    // The "path" entry of a notification's user info, accepted again.
    static std::optional<QString> pathFromUserInfo(const QVariantMap& userInfo, const QUrl& appURL);

    // A click or another answer to one of our notifications: only the default
    // action (a click on the notification) opens the main window.
    void handleResponse(const QVariantMap& userInfo, const QString& actionKey, const QString& activationToken);

private:
    QCoro::Task<> deliver(NotificationRequest request);
    QCoro::Task<bool> ensureAuthorized();
    QCoro::Task<> requestAuthorization(std::shared_ptr<SharedOutcome<bool>> outcome);
    QUrl currentAppURL() const;

    DesktopNotifications* m_centre; // a child
    Hooks m_hooks;
    bool m_categoryRegistered = false;
    // The authorisation request in flight, shared by every post that finds
    // the permission undetermined.
    std::shared_ptr<SharedOutcome<bool>> m_pendingAuthorization;
};
