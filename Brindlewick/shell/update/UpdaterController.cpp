/*
 * Decides at construction whether there is an updater and routes the user's requests accordingly.
 * The answer is held in m_controller for the object's whole life: when set, requests go to the
 * checker and results come back through checkFinished to the presenter; when null, requests lead
 * to the not-configured alert.
 */
#include "Brindlewick/shell/update/UpdaterController.h"

#include "Brindlewick/shell/update/UpdateAlerts.h"
#include "Brindlewick/shell/update/UpdaterConfiguration.h"
#include "platform/InfoDictionary.h"
#include "platform/Logging.h"

#include <QMessageBox>

UpdaterController::UpdaterController(const QVariantMap& info, QString runningVersion, Presenter presenter,
                                     QObject* parent)
    : QObject(parent)
{
    const std::optional<UpdaterConfiguration> configuration = UpdaterConfiguration::fromInfo(info);
    if (!configuration) {
        qCInfo(lcUpdates).noquote() << QStringLiteral("Updates are disabled: %1 or %2 is empty in the information "
                                                      "dictionary.")
                                           .arg(platform::InfoKey::updatePublicKey, platform::InfoKey::updateFeedURL);
        return;
    }
    m_controller = std::make_unique<UpdateChecker>(*configuration, runningVersion);
    if (!presenter) {
        const QString version = runningVersion;
        presenter = [version](const UpdateCheckResult& result) {
            // Once released the box has no smart pointer to free it: open returns at once, and
            // closing the box deletes it.
            QMessageBox* box = UpdateAlerts::forResult(result, version).release();
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        };
    }
    connect(m_controller.get(), &UpdateChecker::checkFinished, this,
            [presenter](const UpdateCheckResult& result, bool tellUser) {
                if (tellUser)
                    presenter(result);
            });
    // Started last, with the signal already connected, so that no result is missed.
    m_controller->startUpdater();
}

UpdaterController::~UpdaterController() = default;

void UpdaterController::checkForUpdates()
{
    if (m_controller)
        m_controller->checkForUpdates();
    else
        showNotConfiguredAlert();
}

bool UpdaterController::canCheckForUpdates() const
{
    // Without an updater the item stays enabled, since choosing it brings up the explanation.
    return !m_controller || m_controller->canCheckForUpdates();
}

void UpdaterController::showNotConfiguredAlert()
{
    // The temporary pointer keeps the box alive until exec returns, then frees it.
    notConfiguredAlert()->exec();
}

std::unique_ptr<QMessageBox> UpdaterController::notConfiguredAlert()
{
    return UpdateAlerts::notConfigured();
}
