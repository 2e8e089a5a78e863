#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusArgument;
class QDBusMessage;

// One shortcut as the desktop portal takes it: an id and its options
// ("description", "preferred_trigger").
struct PortalShortcutEntry {
    QString id;
    QVariantMap options;
};
Q_DECLARE_METATYPE(PortalShortcutEntry)
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry);

// The global shortcut through the desktop portal (Wayland sessions): a
// session with one shortcut, "quickCapture", bound with the binding as its
// preferred trigger; the desktop may ask the user and may bind another key.
// A back end that took the shortcut as the session was made (Plasma 5.27's,
// which at BindShortcuts opens its shortcut settings in a window of their
// own) lists it at once: then it is bound without asking again.
// Every answer and every activation is taken only from the connection that
// answered CreateSession, the portal's owner, and only for our session.
class GlobalShortcutPortal : public QObject {
    Q_OBJECT
public:
    static constexpr auto service = "org.freedesktop.portal.Desktop";
    static constexpr auto path = "/org/freedesktop/portal/desktop";
    static constexpr auto interface = "org.freedesktop.portal.GlobalShortcuts";
    static constexpr auto requestInterface = "org.freedesktop.portal.Request";
    static constexpr auto sessionInterface = "org.freedesktop.portal.Session";
    static constexpr auto shortcutId = "quickCapture";

    explicit GlobalShortcutPortal(QDBusConnection bus, QObject* parent = nullptr);
    ~GlobalShortcutPortal() override;

    // Closes the old session and binds `binding` in a new one; the outcome
    // arrives as `bound` or `failed`.
    void bind(const QKeySequence& binding);
    void release();
    bool isBound() const { return m_bound; }

    // The trigger text in the portal's own key notation ("CTRL+ALT+space"),
    // empty for a key it cannot name.
    static QString triggerFor(const QKeySequence& binding);

Q_SIGNALS:
    void bound();
    void failed(const QString& error);
    void activated();

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QDBusMessage& message);

private:
    QString requestPath(const QString& token) const;
    void watchRequest(const QString& requestPath);
    void unwatchRequest();
    void createSession();
    PortalShortcutEntry shortcutEntry() const;
    void listShortcuts();
    void bindShortcut();
    enum class OwnerFromReply { no, yes };
    // Sends a request; `refused` runs when the call itself fails.
    void sendRequest(const QDBusMessage& call, std::function<void()> refused, OwnerFromReply owner);
    void fail(const QString& error);

    QDBusConnection m_bus;
    QKeySequence m_binding;
    QString m_owner; // the portal's unique name, from its answer
    QString m_session;
    QString m_pendingRequest;
    enum class Step { idle, creating, listing, binding } m_step = Step::idle;
    bool m_bound = false;
    int m_tokens = 0;
    // Moves on with every bind: answers to an older one are dropped.
    quint64 m_generation = 0;
};
