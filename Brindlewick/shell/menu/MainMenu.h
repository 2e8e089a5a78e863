#pragma once

#include "Brindlewick/shell/menu/MenuActions.h"
#include "Brindlewick/shell/menu/MenuShell.h"

#include <QObject>
#include <QPointer>

#include <QMenuBar>
namespace platform {
class UserDefaults;
}

// The application's main menu: App, File, Edit, View, Go, Window and Help,
// a menu bar across the top of the main window, with Ctrl where the
// original layout has the command key. Built once; afterwards only the page
// zoom, the enabled items (checked when a menu is about to show and after
// every command, so that a key never meets a stale item) and the capture
// hint of File ▸ Quick Capture change. Its keys work in the main window and
// in the windows attached to it (settings, About).
class MainMenu : public QObject {
    Q_OBJECT
public:
    MainMenu(MenuShell shell, platform::UserDefaults& defaults, QObject* parent = nullptr);
    ~MainMenu() override;

    QMenuBar* menuBar() const { return m_bar; }
    MenuActions& actions() { return m_actions; }

    // Puts the menu bar into the main window, once there is one.
    void install();
    // The menu's keys work in `window` too, while it is the active window.
    void attachTo(QWidget* window);
    // Sets every item's enabled state as it stands now.
    void validateAll();

    // An item by its command's name ("zoomIn", "goTo"…) and, for items that
    // share a command, its data; none when there is no such item.
    QAction* item(const QString& name, const QVariant& data = {}) const;
    // A top-level menu by its title.
    QMenu* menu(const QString& title) const;

private:
    void build();
    QAction* add(QMenu* menu, const QString& text, MenuCommand command, const QString& name,
                 const QKeySequence& key = {}, const QVariant& data = {});

    MenuActions m_actions;
    QPointer<QMenuBar> m_bar;
    QList<QAction*> m_items;
    std::function<QWidget*()> m_mainWindow;
};

// Builds the main menu and, after the current turn of the event loop (when
// the launch has made the main window), puts it into the main window and
// restores the page zoom. The menu lives as long as the application object.
MainMenu* buildMainMenu(MenuShell shell);
