#pragma once

#include <QString>

// The keys of the user defaults (platform::UserDefaults) that the
// application reads or writes.
namespace BWSettingsKey {
// An override of the web app's URL (text).
inline const QString appURL = QStringLiteral("BWAppURL");
} // namespace BWSettingsKey
