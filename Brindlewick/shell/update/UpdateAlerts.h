#pragma once

#include "Brindlewick/shell/update/UpdateChecker.h"

#include <QString>
#include <memory>

class QMessageBox;

// The messages of the updater. Each is built here and shown by the caller,
// so that tests read them without showing anything.
namespace UpdateAlerts {

// The domain of the maker's web site, a build setting.
QString makerDomain();

// "Updates aren't set up for this build." with where to download instead.
std::unique_ptr<QMessageBox> notConfigured();

// What a check the user should hear about found: a newer version (with a
// button that opens its page in the browser), this version is current, or
// the check failed.
std::unique_ptr<QMessageBox> forResult(const UpdateCheckResult& result, const QString& runningVersion);

} // namespace UpdateAlerts
