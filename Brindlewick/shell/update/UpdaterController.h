#pragma once

#include "Brindlewick/shell/update/UpdateChecker.h"

#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>

class QMessageBox;

// The application's one updater, made at launch. Whether updating is set up
// is decided once, at creation, from the information dictionary
// (`UpdaterConfiguration`): when it is, `controller()` is the started
// `UpdateChecker`; when it is not, there is none, one line says so in the
// "updates" log, and a check the user asks for explains instead that this
// build is not set up for updates.
class UpdaterController : public QObject {
    Q_OBJECT
public:
    // How the outcome of a check reaches the user; none: the alerts of
    // `UpdateAlerts`, shown without blocking.
    using Presenter = std::function<void(const UpdateCheckResult& result)>;

    UpdaterController(const QVariantMap& info, QString runningVersion, Presenter presenter = {},
                      QObject* parent = nullptr);
    ~UpdaterController() override;

    // The updater, or none when updating is not set up.
    UpdateChecker* controller() const { return m_controller.get(); }

    // A check the user asked for, or the not-set-up alert.
    void checkForUpdates();
    // Whether the update item is enabled: false only while the updater is
    // set up and a check already runs.
    bool canCheckForUpdates() const;

    // The alert shown when updating is not set up, run modally.
    static void showNotConfiguredAlert();
    // That alert, built and not shown.
    static std::unique_ptr<QMessageBox> notConfiguredAlert();

private:
    std::unique_ptr<UpdateChecker> m_controller;
};
