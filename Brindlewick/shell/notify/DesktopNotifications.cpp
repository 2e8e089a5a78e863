/*
 * Posts notifications to the desktop's notification server over D-Bus and turns its signals back
 * into responseReceived. requestAuthorization() asks for the server's capabilities and records
 * whether bodies are read as markup; add() relies on that when it sends the text, but does not
 * itself check the authorization. Each accepted notification is kept in m_open under its id, with
 * the server that gave the id and the caller's userInfo. The signal handlers look it up there, and
 * the entry goes when the server reports it closed.
 */
#include "Brindlewick/shell/notify/DesktopNotifications.h"

#include "platform/IconFiles.h"

#include <QDBusPendingCall>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <qcoro/qcorodbuspendingcall.h>
#include <utility>

namespace {

// No reply from a name nobody owns, or from a server that went away.
bool serverIsGone(const QDBusMessage& reply)
{
    // A call that runs past its timeout also ends in NoReply, so a server that is merely too slow
    // counts as gone.
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

// An error may come without a text, and its name is then the only thing to report.
QString describe(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Without a bus the object still exists but hears no signals, and both coroutines answer "no
    // session bus".
    if (!m_bus.isConnected())
        return;
    // Only the current owner of the server's name gets through; the sender
    // is checked again per notification.
    m_bus.connect(service, path, interfaceName, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(quint32, QString, QDBusMessage)));
    // The trailing QDBusMessage is no argument of the signal: Qt passes the message itself there,
    // and the handlers need it to learn the sender.
    m_bus.connect(service, path, interfaceName, QStringLiteral("ActivationToken"), this,
                  SLOT(activationToken(quint32, QString, QDBusMessage)));
    m_bus.connect(service, path, interfaceName, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(quint32, quint32, QDBusMessage)));
}

// One pass over the input, so the ampersands it writes are not escaped a second time.
QString DesktopNotifications::escaped(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            result += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            result += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            result += QLatin1String("&gt;");
        else
            result += c;
    }
    return result;
}

// Worked out once and kept for the life of the process, so a theme icon installed later is not
// noticed until the next start.
QString DesktopNotifications::appIcon()
{
    // By name when the installed theme has it, else the file written out of
    // the program's resources, so that a program run from its build folder
    // shows its own icon too.
    static const QString icon = [] {
        if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                    QStringLiteral("icons/hicolor/scalable/apps/brindlewick.svg"))
                 .isEmpty())
            return desktopEntry;
        const QString file = platform::IconFiles::write(QStringLiteral(":/brindlewick/resources/brindlewick.svg"),
                                                        QStringLiteral("brindlewick.svg"));
        // The file goes out as a file URL. If it could not be written, the icon name is sent after
        // all.
        return file.isEmpty() ? desktopEntry : QUrl::fromLocalFile(file).toString();
    }();
    return icon;
}

// No question is put to the user: any server that answers the call counts as authorization. On an
// error the earlier authorization and markup setting stay as they are.
QCoro::Task<DesktopNotifications::Answer> DesktopNotifications::requestAuthorization()
{
    const QPointer<DesktopNotifications> guard(this); // checked after the call
    if (!m_bus.isConnected())
        co_return Answer{false, tr("no session bus")};
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("GetCapabilities"));
    const QDBusPendingCall pending = m_bus.asyncCall(call, CallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    // The object may have been destroyed while the coroutine was suspended, so no member may be
    // touched before this test. tr() is static and still works.
    if (!guard)
        co_return Answer{false, tr("the notification service is gone")};
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Answer refused{false, describe(reply)};
        co_return refused;
    }
    const QList<QVariant> arguments = reply.arguments();
    // An empty reply counts as a server without markup support.
    m_bodyMarkup = !arguments.isEmpty() && arguments.first().toStringList().contains(QStringLiteral("body-markup"));
    m_authorization = Authorization::Authorized;
    co_return Answer{true, QString()};
}

// The request is taken by value because its userInfo is still needed after the suspension, when a
// caller's reference might no longer be valid.
QCoro::Task<DesktopNotifications::Posted> DesktopNotifications::add(NotificationRequest request)
{
    const QPointer<DesktopNotifications> guard(this); // checked after the call
    if (!m_bus.isConnected())
        co_return Posted{0, tr("no session bus")};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    if (request.playsSound)
        hints.insert(QStringLiteral("sound-name"), soundName);
    // The list alternates keys and labels, so these two strings are one action.
    const QStringList actions{defaultAction, tr("Open")};
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("Notify"));
    // Order and integer types must match the Notify signature, hence the explicit casts. The 0
    // means that no earlier notification is replaced, and -1 leaves the display time to the
    // server. The body is escaped only for a server that reads markup, as another would show the
    // entities literally.
    call << QStringLiteral("Brindlewick") << quint32(0) << appIcon() << request.title
         << (m_bodyMarkup ? escaped(request.body) : request.body) << actions << hints << qint32(-1);
    const QDBusPendingCall pending = m_bus.asyncCall(call, CallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!guard)
        co_return Posted{0, tr("the notification service is gone")};
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // The next post asks for a server again.
        if (serverIsGone(reply))
            m_authorization = Authorization::NotDetermined;
        Posted failed{0, describe(reply)};
        co_return failed;
    }
    const QList<QVariant> arguments = reply.arguments();
    // Without a proper id no later signal could be matched, so this is reported as a failure and
    // nothing is recorded.
    if (arguments.size() != 1 || arguments.first().typeId() != QMetaType::UInt) {
        Posted failed{0, tr("the notification service gave no notification id")};
        co_return failed;
    }
    const quint32 id = arguments.first().toUInt();
    // The reply's service is the sender's unique bus name, the same form the signals carry. A
    // restarted server has a different one, so its ids cannot be mistaken for those of the old
    // server.
    m_open.insert(id, Open{reply.service(), request.userInfo, QString()});
    co_return Posted{id, QString()};
}

// The entry stays after an action and is removed only on closing, so one notification can answer
// more than once.
void DesktopNotifications::actionInvoked(quint32 id, const QString& actionKey, const QDBusMessage& message)
{
    const auto open = m_open.constFind(id);
    if (open == m_open.constEnd() || open->server != message.service())
        return;
    // Copied out first, because the non-const access on the next line may detach the hash, and a
    // receiver of the signal may change it.
    const QVariantMap userInfo = open->userInfo;
    // The token is taken out as it is read, so it serves one response; a further action gets an
    // empty token unless a new one has arrived.
    const QString token = std::exchange(m_open[id].activationToken, QString());
    Q_EMIT responseReceived(userInfo, actionKey, token);
}

// Only stores the token. It must arrive before the action it belongs to, since actionInvoked()
// does not wait for it.
void DesktopNotifications::activationToken(quint32 id, const QString& token, const QDBusMessage& message)
{
    const auto open = m_open.find(id);
    if (open == m_open.end() || open->server != message.service())
        return;
    open->activationToken = token;
}

// The entry is dropped whatever the reason, and no response is sent. Later signals for this id are
// then ignored.
void DesktopNotifications::notificationClosed(quint32 id, quint32 reason, const QDBusMessage& message)
{
    Q_UNUSED(reason);
    const auto open = m_open.constFind(id);
    if (open != m_open.constEnd() && open->server == message.service())
        m_open.erase(open);
}
