#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// One notification as it is handed to the desktop.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    QString categoryIdentifier;
    // Kept beside the server's id, and handed back when the user answers.
    QVariantMap userInfo;
    // Asks the server for its default notification sound.
    bool playsSound = false;
};

// The desktop's notification server (org.freedesktop.Notifications) as the
// application's notification centre.
//
// The protocol has no permission of its own: the application counts as
// authorised once a server has answered, and as undetermined until then (and
// again after a server stopped answering), so that the next post asks anew.
// The title is the protocol's summary, plain text, and goes as it is; the body
// is escaped only for a server that reads it as markup (it advertises
// "body-markup" in its capabilities). Every notification carries one action,
// the default, labelled "Open".
//
// Answers (ActionInvoked) are taken only for notifications this object
// posted, and only from the very server connection that accepted them;
// NotificationClosed from that server forgets them. A server that hands out
// activation tokens sends one (ActivationToken) just before ActionInvoked;
// it goes with the answer, so the window the click brings forward may take
// the focus. Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString defaultAction = QStringLiteral("default");
    // The desktop entry that the server shows the notification under.
    static inline const QString desktopEntry = QStringLiteral("brindlewick");
    static inline const QString soundName = QStringLiteral("message-new-instant");
    // How long a call to the server may take.
    static constexpr int CallTimeoutMs = 5000;

    enum class Authorization { NotDetermined, Authorized };

    // A post's outcome: the server's id, or the error's description.
    struct Posted {
        quint32 id = 0;
        QString error;
    };
    // An authorisation request's outcome: the error's description when no
    // server answered.
    struct Answer {
        bool granted = false;
        QString error;
    };

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    Authorization authorization() const { return m_authorization; }
    // Asks the bus for a notification server; granted when one answers.
    // Its capabilities are remembered for the posts that follow.
    QCoro::Task<Answer> requestAuthorization();
    // Shows the request at once.
    QCoro::Task<Posted> add(NotificationRequest request);

    // The notifications' icon: the desktop entry's icon name where the icon
    // theme has it (installed), else a file:// URI of the icon written out of
    // the program's resources.
    static QString appIcon();

    // Escapes "&", "<" and ">" for a server that reads markup.
    static QString escaped(const QString& text);
    // How many posted notifications are still open, for tests.
    qsizetype openCount() const { return m_open.size(); }

Q_SIGNALS:
    // The user answered one of our notifications: the request's user info,
    // the action's key ("default" for a click on the notification) and the
    // activation token the server sent with it (empty when none).
    void responseReceived(const QVariantMap& userInfo, const QString& actionKey, const QString& activationToken);

private Q_SLOTS:
    void actionInvoked(quint32 id, const QString& actionKey, const QDBusMessage& message);
    void activationToken(quint32 id, const QString& token, const QDBusMessage& message);
    void notificationClosed(quint32 id, quint32 reason, const QDBusMessage& message);

private:
    // What is kept of a posted notification until the server closes it.
    struct Open {
        QString server; // the unique bus name that accepted it
        QVariantMap userInfo;
        QString activationToken; // sent for the action that follows
    };

    QDBusConnection m_bus;
    Authorization m_authorization = Authorization::NotDetermined;
    // The server that answered last reads bodies as markup.
    bool m_bodyMarkup = false;
    QHash<quint32, Open> m_open;
};
