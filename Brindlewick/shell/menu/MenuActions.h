#pragma once

#include "Brindlewick/shell/menu/MenuCommand.h"
#include "Brindlewick/shell/menu/MenuShell.h"

#include <QObject>
#include <QPointer>

#include "Brindlewick/shell/menu/AboutPanel.h"
class QAction;
class QMenu;
class QWidget;
namespace platform {
class UserDefaults;
}

// The target of the main menu's own items: turns each into what the
// coordinator, the main window or its page does; decides, when a menu is
// about to show, which items are enabled; puts the capture shortcut beside
// "Quick Capture" while the File menu is open; and sets, stores and restores
// the page zoom. Main thread only.
class MenuActions : public QObject {
    Q_OBJECT
public:
    explicit MenuActions(MenuShell shell, platform::UserDefaults& defaults, QObject* parent = nullptr);
    ~MenuActions() override;

    // Carries out the item's command (`FocusCommands` for those without a
    // target of their own).
    void perform(QAction* item);

    void showAbout();
    void openSettings();
    void checkForUpdates();
    void toggleQuickCapture();
    void newTask();
    void reload();
    void actualSize();
    void zoomIn();
    void zoomOut();
    // The item's data is the in-app path; anything but text does nothing.
    void goTo(const QAction* item);
    // The item's data is the command's name; anything but text does nothing.
    void webCommand(const QAction* item);
    void showMainWindow();
    // The item's data is a URL; anything else does nothing.
    void openLink(const QAction* item);

    // Whether the item is enabled; also shows or hides the Window menu's
    // main-window item.
    bool validateMenuItem(QAction* item);
    // Sets every item of `menu` as `validateMenuItem` answers.
    void validateMenu(QMenu* menu);
    // The File menu opens and closes.
    void menuWillOpen(QMenu* menu);
    void menuDidClose(QMenu* menu);

    // The page zoom of the main web view, held to 0.5 … 3; stored under
    // "BWPageZoom" unless it is 1, which removes the key.
    void setPageZoom(double factor);
    // The stored zoom, held to 0.5 … 3, put on the web view without storing
    // anything back; a missing, zero, negative or unreadable value does
    // nothing.
    void restorePageZoom();
    // The web view's zoom; 1 without a web view.
    double pageZoom() const;

    AboutPanel* aboutPanel() const { return m_about; }

Q_SIGNALS:
    // A window of the menu's own was made (the About panel), which the
    // menu's keys should reach as well.
    void windowMade(QWidget* window);

private:
    MenuShell m_shell;
    platform::UserDefaults& m_defaults;
    QPointer<AboutPanel> m_about;
};
