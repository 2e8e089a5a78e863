/*
 * Talks to the desktop portal over D-Bus in a chain of requests: CreateSession, then
 * ListShortcuts, then BindShortcuts if our shortcut is not listed yet. Each request is answered
 * twice, by a call reply that names a handle (sendRequest) and by a Response signal on that handle
 * (onResponse), which starts the next step. m_step says which answer is awaited and
 * m_pendingRequest where; only one request is watched at a time. release moves m_generation on, so
 * replies to calls made before it are ignored. The chain ends in bound or failed, and from bound
 * on onActivated passes key presses out.
 */
#include "platform/GlobalShortcutPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include <algorithm>

// Writes the entry as the D-Bus structure (sa{sv}). The order of the fields is part of that type,
// so this operator and the reading one below must keep it alike.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry)
{
    argument.beginStructure();
    argument << entry.id << entry.options;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.options;
    argument.endStructure();
    return argument;
}

namespace {

// The key's name in the portal's trigger notation (xkb key names).
QString keyName(int key)
{
    // Qt's letter keys carry the upper-case codes, while the notation wants lower case: Key_C is 2
    // past Key_A and gives 'a' + 2 = 'c'. The digit keys equal their character codes and are taken
    // as they are.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(char16_t('a' + (key - Qt::Key_A))));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(char16_t(key)));
    // Key_F5 is 4 past Key_F1, so 4 + 1 gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Period:
        return QStringLiteral("period");
    case Qt::Key_Comma:
        return QStringLiteral("comma");
    case Qt::Key_Slash:
        return QStringLiteral("slash");
    case Qt::Key_Semicolon:
        return QStringLiteral("semicolon");
    case Qt::Key_Minus:
        return QStringLiteral("minus");
    case Qt::Key_Equal:
        return QStringLiteral("equal");
    default:
        // An empty name makes triggerFor return an empty text, by which GlobalShortcut refuses the
        // key before any session is opened.
        return {};
    }
}

// Reads a handle that may come either as a D-Bus object path or as a plain string; toString alone
// would give nothing for the path type. A missing value gives an empty string.
QString stringValue(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

GlobalShortcutPortal::GlobalShortcutPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Both the entry and its list must be registered before they can travel inside a QVariant, as
    // createSession and bindShortcut send them.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    // The bus finds the slot's argument types by name: they must be known
    // by name before the connect, or it fails.
    qRegisterMetaType<QDBusObjectPath>();
    qRegisterMetaType<QDBusMessage>();
    // Portals of the first version send Activated without its options: the
    // slot takes the arguments both forms share, so either reaches it.
    if (!m_bus.connect(QLatin1String(service), QLatin1String(path), QLatin1String(interface),
                       QStringLiteral("Activated"), this,
                       SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QDBusMessage)))) {
        // Only a warning: the object still works through its requests, but presses of the key
        // would not arrive.
        qWarning("Global shortcut: cannot listen to the desktop portal's activations: %s",
                 qPrintable(m_bus.lastError().message()));
    }
}

GlobalShortcutPortal::~GlobalShortcutPortal()
{
    // Asks the portal to close the session without waiting for an answer.
    release();
}

// Modifiers come in a fixed order, whatever order they were pressed in, then the key:
// Meta+Shift+F5 gives "SHIFT+LOGO+F5". Chords after the first are ignored.
QString GlobalShortcutPortal::triggerFor(const QKeySequence& binding)
{
    if (binding.isEmpty())
        return {};
    const QKeyCombination combination = binding[0];
    const QString key = keyName(combination.key());
    if (key.isEmpty())
        return {};
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

void GlobalShortcutPortal::bind(const QKeySequence& binding)
{
    // Must come first: it moves m_generation on and clears the old session before the new chain
    // begins. m_binding is then set before createSession, which already sends it as the preferred
    // trigger.
    release();
    m_binding = binding;
    createSession();
}

void GlobalShortcutPortal::release()
{
    // Replies still under way carry the old number and are dropped in sendRequest's handler, so
    // they cannot disturb a chain begun later.
    ++m_generation;
    unwatchRequest();
    m_step = Step::idle;
    m_bound = false;
    if (!m_session.isEmpty() && m_bus.isConnected()) {
        m_bus.asyncCall(QDBusMessage::createMethodCall(QLatin1String(service), m_session,
                                                       QLatin1String(sessionInterface), QStringLiteral("Close")));
    }
    // Cleared whether or not a Close was sent, so a second release, as in setBinding followed by
    // bind, closes nothing twice.
    m_session.clear();
}

QString GlobalShortcutPortal::requestPath(const QString& token) const
{
    // The portal's rule: the caller's unique name without the colon, dots
    // turned into underscores.
    QString sender = m_bus.baseService().mid(1);
    // A unique name ":1.42" has become "1.42" and now turns into "1_42", so token "brindlewick3"
    // gives a path ending in "request/1_42/brindlewick3".
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void GlobalShortcutPortal::watchRequest(const QString& requestPath)
{
    // Drops the earlier subscription, since m_pendingRequest remembers just one path and a
    // replaced one could not be disconnected any more.
    unwatchRequest();
    m_pendingRequest = requestPath;
    m_bus.connect(QLatin1String(service), requestPath, QLatin1String(requestInterface), QStringLiteral("Response"),
                  this, SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
}

void GlobalShortcutPortal::unwatchRequest()
{
    if (m_pendingRequest.isEmpty())
        return;
    m_bus.disconnect(QLatin1String(service), m_pendingRequest, QLatin1String(requestInterface),
                     QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_pendingRequest.clear();
}

void GlobalShortcutPortal::createSession()
{
    if (!m_bus.isConnected()) {
        // This failure is emitted before bind returns; the others come later, from the event loop.
        fail(tr("There is no session bus to ask the desktop for a shortcut."));
        return;
    }
    m_step = Step::creating;
    // m_tokens is never set back, so each request of this object has its own path, even after a
    // release.
    const QString token = QStringLiteral("brindlewick%1").arg(++m_tokens);
    // The answer comes as a Response on the request's path: listen first.
    watchRequest(requestPath(token));
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                       QLatin1String(interface), QStringLiteral("CreateSession"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    // The same token serves both options, as requests and sessions have separate paths.
    options.insert(QStringLiteral("session_handle_token"), token);
    // Back ends of the first version (KDE Plasma 5.27) register the shortcuts
    // named here and take no new ones at BindShortcuts; later ones ignore it.
    options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(QList<PortalShortcutEntry>{shortcutEntry()}));
    call << options;
    sendRequest(
        call,
        [this] {
            fail(tr("This desktop offers no global shortcuts; bind brindlewick://capture/new in its keyboard "
                    "settings instead."));
        },
        OwnerFromReply::yes);
}

// Used for CreateSession and BindShortcuts alike, so both name the same id and trigger. The id is
// what listings and activations are matched against later.
PortalShortcutEntry GlobalShortcutPortal::shortcutEntry() const
{
    PortalShortcutEntry entry;
    entry.id = QLatin1String(shortcutId);
    entry.options.insert(QStringLiteral("description"), tr("Quick capture"));
    entry.options.insert(QStringLiteral("preferred_trigger"), triggerFor(m_binding));
    return entry;
}

// Needs m_session, so it runs only after a successful CreateSession. It finds out whether the
// portal already took the shortcut named there.
void GlobalShortcutPortal::listShortcuts()
{
    m_step = Step::listing;
    const QString token = QStringLiteral("brindlewick%1").arg(++m_tokens);
    watchRequest(requestPath(token));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                       QLatin1String(interface), QStringLiteral("ListShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << options;
    // A portal that cannot list is asked to bind.
    sendRequest(call, [this] { bindShortcut(); }, OwnerFromReply::no);
}

void GlobalShortcutPortal::bindShortcut()
{
    m_step = Step::binding;
    const QString token = QStringLiteral("brindlewick%1").arg(++m_tokens);
    watchRequest(requestPath(token));
    const PortalShortcutEntry entry = shortcutEntry();
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                       QLatin1String(interface), QStringLiteral("BindShortcuts"));
    // The types of these four arguments make up the method's signature, oa(sa{sv})sa{sv}; leaving
    // one out or changing its wrapping makes another signature.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(QList<PortalShortcutEntry>{entry})
         << QString() << options;
    sendRequest(call, [this] { fail(tr("The desktop did not take the shortcut.")); }, OwnerFromReply::no);
}

// Sends the call and handles its first answer. The caller must already watch the expected path,
// because the Response may follow closely on the reply.
void GlobalShortcutPortal::sendRequest(const QDBusMessage& call, std::function<void()> refused, OwnerFromReply owner)
{
    // The call's reply only names the request's handle, where the answer
    // comes later as a Response; a failed call is the answer itself.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Copied now and compared when the reply arrives, to tell whether a release came in between.
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, refused = std::move(refused), owner](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (generation != m_generation)
                    return;
                const QDBusPendingReply<QDBusObjectPath> reply = *done;
                if (reply.isError()) {
                    // Before refused, which may start the next request: for a failed ListShortcuts
                    // it calls bindShortcut, whose new watch would otherwise be taken down here.
                    unwatchRequest();
                    refused();
                    return;
                }
                // The connection that answered is the portal: only it is heard.
                if (owner == OwnerFromReply::yes)
                    m_owner = reply.reply().service();
                const QString handle = reply.value().path();
                if (handle != m_pendingRequest)
                    watchRequest(handle); // an older portal names its own path
            });
}

void GlobalShortcutPortal::onResponse(uint response, const QVariantMap& results, const QDBusMessage& message)
{
    // Until CreateSession's reply has named the owner, no Response is accepted. The path check
    // also drops answers to requests no longer awaited.
    if (m_owner.isEmpty() || message.service() != m_owner || message.path() != m_pendingRequest)
        return;
    // A request answers once. This also empties m_pendingRequest before the next step sets its
    // own.
    unwatchRequest();
    if (m_step == Step::creating) {
        m_session = stringValue(results.value(QStringLiteral("session_handle")));
        // A zero response means success; a session without a handle is of no use, since every
        // later call names it.
        if (response != 0 || m_session.isEmpty()) {
            fail(tr("The desktop did not open a shortcut session."));
            return;
        }
        listShortcuts();
    } else if (m_step == Step::listing) {
        QList<PortalShortcutEntry> listed;
        const QVariant shortcuts = results.value(QStringLiteral("shortcuts"));
        // A failed or unreadable listing leaves the list empty, so taken is false and the shortcut
        // is bound in the ordinary way.
        if (response == 0 && shortcuts.canConvert<QDBusArgument>())
            shortcuts.value<QDBusArgument>() >> listed;
        const bool taken = std::any_of(listed.cbegin(), listed.cend(), [](const PortalShortcutEntry& entry) {
            return entry.id == QLatin1String(shortcutId);
        });
        if (!taken) {
            bindShortcut();
            return;
        }
        m_step = Step::idle;
        // Set before the signal, so a receiver that asks isBound, as GlobalShortcut::isActive
        // does, already gets true.
        m_bound = true;
        Q_EMIT bound();
    } else if (m_step == Step::binding) {
        m_step = Step::idle;
        // Only the response code is looked at; the trigger the desktop really chose is not read
        // from the results.
        if (response != 0) {
            fail(tr("The desktop did not take the shortcut."));
            return;
        }
        m_bound = true;
        Q_EMIT bound();
    }
}

void GlobalShortcutPortal::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                                       const QDBusMessage& message)
{
    Q_UNUSED(timestamp); // the compositor's clock, not the X server's
    // The subscription names no session, so the signal may be about another one or another id:
    // sender, session and id must all match, and nothing is passed on before the binding is
    // confirmed.
    if (!m_bound || m_owner.isEmpty() || message.service() != m_owner)
        return;
    if (session.path() != m_session || id != QLatin1String(shortcutId))
        return;
    Q_EMIT activated();
}

// Puts the state back to idle before the signal, so a receiver may call bind again from its slot.
// An open session is kept in m_session until the next release closes it.
void GlobalShortcutPortal::fail(const QString& error)
{
    unwatchRequest();
    m_step = Step::idle;
    m_bound = false;
    Q_EMIT failed(error);
}
