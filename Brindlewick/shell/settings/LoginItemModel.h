#pragma once

#include "platform/LoginItem.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// The "Open at login" setting: the login item's state as the desktop reports
// it, and the last failure to change it. Main thread only.
class LoginItemModel : public QObject {
    Q_OBJECT
public:
    using Status = platform::LoginItem::Status;

    // Reads the status of `item` (the application's own entry when none).
    explicit LoginItemModel(std::unique_ptr<platform::LoginItem> item = {}, QObject* parent = nullptr);
    ~LoginItemModel() override;

    Status status() const { return m_status; }
    // The last failure to change the login item, until the next change.
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // On while the item is registered, approved or not.
    bool isEnabled() const { return m_status == Status::enabled || m_status == Status::requiresApproval; }

    // Registers (true) or unregisters (false) the item, then reads its status
    // again, whether the change worked or not.
    void setEnabled(bool enabled);
    // Reads the status again (the user may have changed it elsewhere).
    void refreshStatus();

Q_SIGNALS:
    // The status or the message changed.
    void changed();

private:
    std::unique_ptr<platform::LoginItem> m_item;
    Status m_status = Status::notRegistered;
    std::optional<QString> m_errorMessage;
};
