#pragma once

#include <QString>

class QAction;

// What a main-menu item does. The menu's own commands go to `MenuActions`;
// the editing and window commands go to whatever has the keyboard focus.
enum class MenuCommand {
    none,
    // The menu's own.
    showAbout,
    openSettings,
    checkForUpdates,
    toggleQuickCapture,
    newTask,
    reload,
    actualSize,
    zoomIn,
    zoomOut,
    goTo,
    webCommand,
    showMainWindow,
    openLink,
    // The focused widget's or page's.
    undo,
    redo,
    cut,
    copy,
    paste,
    pasteAsPlainText,
    deleteSelection,
    selectAll,
    // The active window's, or the application's.
    hide,
    quit,
    closeWindow,
    minimize,
    zoomWindow,
    toggleFullScreen,
    arrangeInFront,
};

// Marks `action` as carrying out `command`.
void setMenuCommand(QAction* action, MenuCommand command);
// The command of an item; `none` for an item that has none.
MenuCommand menuCommand(const QAction* action);

// Tags that other code looks items up by.
namespace MenuTag {
inline constexpr int quickCapture = 1001;
inline constexpr int mainWindow = 1002;
} // namespace MenuTag
void setMenuTag(QAction* action, int tag);
int menuTag(const QAction* action);
