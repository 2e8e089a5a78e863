/*
 * Turns a title, a body and an optional path into a desktop notification, and a click on one into
 * a call that opens the main window. A post is trimmed and clipped at once, then handed to a
 * coroutine that waits for authorisation and passes it to the centre; failures only reach the log.
 * Posts that meet an unanswered authorisation request share its outcome. The path travels in the
 * notification's user info and passes the same check on the way out and on the way back.
 */
#include "Brindlewick/shell/notify/NotificationService.h"

#include "Brindlewick/shell/notify/DesktopNotifications.h"

#include <QPointer>
#include <QUuid>

NotificationService::NotificationService(QDBusConnection bus, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_centre(new DesktopNotifications(std::move(bus), this))
    , m_hooks(std::move(hooks))
{
    connect(m_centre, &DesktopNotifications::responseReceived, this, &NotificationService::handleResponse);
}

void NotificationService::registerCategory()
{
    m_categoryRegistered = true;
}

QString NotificationService::resolvedTitle(const QString& title)
{
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Brindlewick") : trimmed;
}

QString NotificationService::clipped(const QString& text, qsizetype maximum)
{
    if (text.size() <= maximum)
        return text;
    // One unit is reserved for the ellipsis: with a maximum of 5, "abcdefg" keeps 4 and gives
    // "abcd…". Were the fourth unit a high surrogate, its other half would be cut off, so 3 are
    // kept and the result has 4 units.
    qsizetype kept = maximum - 1;
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.first(kept) + QChar(0x2026);
}

std::optional<QString> NotificationService::sanitizedPath(const std::optional<QString>& path, const QUrl& appURL)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    // A reference that starts with "//" names a host of its own, and browsers read a backslash as
    // a slash, so either could lead away from the app's host.
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1String("//"))
        || trimmed.contains(QLatin1Char('\\')))
        return std::nullopt;
    const QUrl reference(trimmed);
    // An unset appURL hook yields an empty, hence invalid, URL, so no path is accepted then.
    if (!reference.isValid() || !appURL.isValid())
        return std::nullopt;
    const QUrl resolved = appURL.resolved(reference);
    if (!resolved.isValid() || resolved.isRelative())
        return std::nullopt;
    if (resolved.host() != appURL.host())
        return std::nullopt;
    // The text is returned as written, not resolved: "/a/../b?x=1" keeps its dots and query.
    return trimmed;
}

std::optional<QString> NotificationService::pathFromUserInfo(const QVariantMap& userInfo, const QUrl& appURL)
{
    const QVariant value = userInfo.value(pathKey);
    // A missing entry gives an invalid variant and ends here too; a number is refused rather than
    // converted to text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return sanitizedPath(value.toString(), appURL);
}

QUrl NotificationService::currentAppURL() const
{
    return m_hooks.appURL ? m_hooks.appURL() : QUrl();
}

void NotificationService::post(const QString& title, const QString& body, const std::optional<QString>& path)
{
    NotificationRequest request;
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.title = clipped(resolvedTitle(title), MaximumTitleLength);
    request.body = clipped(body.trimmed(), MaximumBodyLength);
    request.categoryIdentifier = categoryIdentifier;
    // A refused path costs only the entry: the notification is still posted, and a click on it
    // opens the window without a path.
    if (const std::optional<QString> accepted = sanitizedPath(path, currentAppURL()))
        request.userInfo.insert(pathKey, *accepted);
    deliver(std::move(request));
}

// Nobody awaits this task, so errors and exceptions must end here in a log line. The request is
// taken by value because it has to outlive post(), which returns at the first suspension.
QCoro::Task<> NotificationService::deliver(NotificationRequest request)
{
    const QPointer<NotificationService> guard(this); // checked after each co_await
    try {
        const bool authorized = co_await ensureAuthorized();
        if (!guard || !authorized)
            co_return;
        // No sound while the application is in front.
        request.playsSound = !(m_hooks.isInForeground && m_hooks.isInForeground());
        const DesktopNotifications::Posted posted = co_await m_centre->add(std::move(request));
        if (!guard)
            co_return;
        if (!posted.error.isEmpty())
            qWarning("Brindlewick: couldn't post notification: %s", qPrintable(posted.error));
    } catch (...) {
        qWarning("Brindlewick: couldn't post notification: %s", "unexpected failure");
    }
}

QCoro::Task<bool> NotificationService::ensureAuthorized()
{
    if (m_centre->authorization() == DesktopNotifications::Authorization::Authorized)
        co_return true;
    std::shared_ptr<SharedOutcome<bool>> outcome = m_pendingAuthorization;
    if (!outcome) {
        outcome = SharedOutcome<bool>::create();
        // Stored before the request starts, because the coroutine runs at once and may finish
        // within the call. Stored afterwards, an outcome already answered would stay pending and
        // later posts would join it instead of asking again.
        m_pendingAuthorization = outcome;
        requestAuthorization(outcome);
    }
    // The service may be gone after this wait, so only locals are used from here on; deliver()
    // checks its guard itself.
    const bool granted = co_await outcome->wait();
    co_return granted;
}

QCoro::Task<> NotificationService::requestAuthorization(std::shared_ptr<SharedOutcome<bool>> outcome)
{
    const QPointer<NotificationService> guard(this); // checked after the request
    bool granted = false;
    try {
        const DesktopNotifications::Answer answer = co_await m_centre->requestAuthorization();
        if (!answer.granted)
            qWarning("Brindlewick: notification authorization failed: %s", qPrintable(answer.error));
        granted = answer.granted;
    } catch (...) {
        qWarning("Brindlewick: notification authorization failed: %s", "unexpected failure");
    }
    if (guard && m_pendingAuthorization == outcome)
        m_pendingAuthorization.reset();
    // Reached after a refusal, an exception or the service's destruction as well, since the
    // waiting posts would otherwise stay suspended. The pending pointer is cleared first, so a
    // post made from now on does not join an answered request.
    outcome->fulfil(granted);
}

void NotificationService::handleResponse(const QVariantMap& userInfo, const QString& actionKey,
                                         const QString& activationToken)
{
    const bool isDefault = actionKey == DesktopNotifications::defaultAction;
    const std::optional<QString> path = pathFromUserInfo(userInfo, currentAppURL());
    // Queued, so the hooks run from the event loop and not inside the centre's signal; with this
    // object as context, the call is dropped if the service is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, isDefault, path, activationToken] {
            if (!isDefault)
                return;
            if (m_hooks.takeActivationToken)
                m_hooks.takeActivationToken(activationToken);
            if (m_hooks.openMainWindow)
                m_hooks.openMainWindow(path);
        },
        Qt::QueuedConnection);
}
