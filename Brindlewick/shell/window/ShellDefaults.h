#pragma once

#include <QString>

// The user-defaults keys the shell reads and writes.
namespace ShellDefaults {

// Whether the main window was in full screen when last left (absent: false).
inline const QString MainWindowFullScreen = QStringLiteral("BWMainWindowFullScreen");
// The main window's saved frame.
inline const QString MainWindowFrame = QStringLiteral("MainWindow");

} // namespace ShellDefaults
