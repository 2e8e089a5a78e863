/*
 * Keeps a session as JSON in a secret store, in an item named by service, account, access group
 * and app origin. Loading, saving and clearing each build that query anew, so a change of app URL
 * leads them to another item.
 */
#include "Brindlewick/store/BWKeychain.h"

#include "Brindlewick/store/SharedSessionStore.h"

using namespace platform;

BWKeychain::BWKeychain(QString serviceName, QString accountName, std::optional<QString> group, SecretStore& backend,
                       std::function<QUrl()> appURL)
    : service(std::move(serviceName))
    , account(std::move(accountName))
    , accessGroup(std::move(group))
    , m_backend(backend)
    , m_appURL(std::move(appURL))
{
}

BWKeychain& BWKeychain::shared()
{
    static BWKeychain keychain = [] {
        std::optional<QString> group = keychainAccessGroup();
        // An empty group counts as no group.
        if (group && group->isEmpty())
            group.reset();
        return BWKeychain(QStringLiteral("com.brindlewick.desktop.session"), QStringLiteral("session"), group);
    }();
    return keychain;
}

// The built-in app's item carries no URL; any other origin gets an item of its own.
std::optional<QString> BWKeychain::itemAppURL(const QUrl& appURL)
{
    const QString origin = originOf(appURL);
    if (origin == originOf(builtInAppURL()))
        return std::nullopt;
    return origin;
}

SecretQuery BWKeychain::query() const
{
    return SecretQuery{service, account, accessGroup, itemAppURL(m_appURL ? m_appURL() : builtInAppURL())};
}

std::optional<BWSession> BWKeychain::load()
{
    QByteArray data;
    if (m_backend.copyData(query(), &data) != SecretStatus::success)
        return std::nullopt;
    return BWSession::fromJson(data);
}

void BWKeychain::save(const BWSession& session)
{
    const QByteArray data = session.toJson();
    const int32_t updated = m_backend.update(query(), data);
    if (updated == SecretStatus::success)
        return;
    // An item that exists but cannot be updated is removed first to make way for the add, whose
    // status then decides whether save throws.
    if (updated != SecretStatus::itemNotFound)
        m_backend.remove(query());
    const int32_t added = m_backend.add(query(), QString::fromLatin1(label), data);
    if (added != SecretStatus::success)
        throw BWKeychainError(added);
}

#ifndef BW_WIDGET_EXTENSION
void BWKeychain::clear()
{
    m_backend.remove(query());
}
#endif
