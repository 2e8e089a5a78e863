/*
 * Passes the login switch on to the platform's login item and keeps a copy of its status, which is
 * read back after each change instead of being assumed.
 */
#include "Brindlewick/shell/settings/LoginItemModel.h"

// m_item is declared before m_status, so the item is already chosen when its status is read.
LoginItemModel::LoginItemModel(std::unique_ptr<platform::LoginItem> item, QObject* parent)
    : QObject(parent)
    , m_item(item ? std::move(item)
                  : std::make_unique<platform::XdgAutostartLoginItem>(platform::XdgAutostartLoginItem::mainApp()))
    , m_status(m_item->status())
{
}

LoginItemModel::~LoginItemModel() = default;

void LoginItemModel::setEnabled(bool enabled)
{
    m_errorMessage.reset();
    const std::optional<QString> failure = enabled ? m_item->registerItem() : m_item->unregisterItem();
    if (failure) {
        m_errorMessage = (enabled ? tr("Brindlewick couldn't be added to Login Items. ")
                                  : tr("Brindlewick couldn't be removed from Login Items. "))
            + *failure;
    }
    m_status = m_item->status();
    Q_EMIT changed();
}

void LoginItemModel::refreshStatus()
{
    // An unchanged status emits nothing, and an earlier failure message stays.
    const Status status = m_item->status();
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT changed();
}
