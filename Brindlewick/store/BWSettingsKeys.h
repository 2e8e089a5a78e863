#pragma once

#include <QString>

// The keys of the user defaults (platform::UserDefaults) that the
// application reads or writes.
namespace BWSettingsKey {
// An override of the web app's URL (text).
inline const QString appURL = QStringLiteral("BWAppURL");
// Whether the status item is shown (Bool; missing: true).
inline const QString showMenuBarItem = QStringLiteral("BWShowMenuBarItem");
// Whether the status item shows the next meeting's countdown (Bool; missing: true).
inline const QString showMeetingCountdown = QStringLiteral("BWShowMeetingCountdown");
// The user's binding of the quick-capture shortcut, as portable key text
// ("Ctrl+Alt+Space"); empty text: no shortcut; missing: the default.
inline const QString quickCaptureShortcut = QStringLiteral("BWShortcut_quickCapture");
} // namespace BWSettingsKey
