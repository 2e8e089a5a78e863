/*
 * Builds the menu bar once and routes each triggered item through one lambda to MenuActions, after
 * which every top-level menu is validated again. An item carries all it needs on the QAction
 * itself: its command as a property, its path, name or URL as data, and its object name for
 * lookup. The bar starts without a parent, and install() later hands it to the main window. The
 * same actions are shared with other windows by attachTo(), so a key pressed there runs the same
 * lambda.
 */
#include "Brindlewick/shell/menu/MainMenu.h"

#include "Brindlewick/shell/menu/MakerSite.h"
#include "platform/InfoDictionary.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

QKeySequence ctrl(int key)
{
    return QKeySequence(Qt::CTRL | key);
}

QKeySequence ctrlShift(int key)
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | key);
}

} // namespace

// The shell is copied into m_actions rather than moved, because m_mainWindow is still read from it
// afterwards. Validation comes last, as it walks the menus that build() creates. With no web view
// yet the zoom reads as 1, so Actual Size starts out disabled.
MainMenu::MainMenu(MenuShell shell, platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_actions(shell, defaults)
    , m_bar(new QMenuBar)
    , m_mainWindow(shell.mainWindow)
{
    build();
    connect(&m_actions, &MenuActions::windowMade, this, &MainMenu::attachTo);
    validateAll();
}

// Deleting in the body, before the members are destroyed, keeps m_actions alive while the bar
// goes, which matters because the lambdas on the menus and items call it. If the window that took
// the bar over was destroyed first, the QPointer is null and the delete does nothing.
MainMenu::~MainMenu()
{
    // The bar and its items go with the menu, even from a window that
    // outlives it.
    delete m_bar;
}

// The action is owned by its menu, so m_items and the returned pointer only borrow it. An empty
// key or invalid data is simply not set, and the handlers in MenuActions take missing data as "do
// nothing".
QAction* MainMenu::add(QMenu* menu, const QString& text, MenuCommand command, const QString& name,
                       const QKeySequence& key, const QVariant& data)
{
    auto* action = new QAction(text, menu);
    menu->addAction(action);
    action->setObjectName(name);
    setMenuCommand(action, command);
    if (!key.isEmpty())
        action->setShortcut(key);
    if (data.isValid())
        action->setData(data);
    // Validating after the command keeps keys usable while no menu is opened. Going from 1 to 1.15
    // with the Zoom In key must enable Actual Size at once, since a disabled action ignores its
    // shortcut.
    connect(action, &QAction::triggered, this, [this, action] {
        m_actions.perform(action);
        validateAll();
    });
    // Kept in creation order for attachTo(), which gives the whole list to another window.
    m_items.append(action);
    return action;
}

void MainMenu::build()
{
    // The title doubles as the menu's object name. Each menu validates itself just before it
    // shows, which catches changes made outside the menu, such as a zoom factor set directly on
    // the web view.
    const auto newMenu = [this](const QString& title) {
        QMenu* menu = m_bar->addMenu(title);
        menu->setObjectName(title);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { m_actions.validateMenu(menu); });
        return menu;
    };

    QMenu* app = newMenu(tr("Brindlewick"));
    add(app, tr("About Brindlewick"), MenuCommand::showAbout, QStringLiteral("showAbout"));
    app->addSeparator();
    add(app, tr("Settings…"), MenuCommand::openSettings, QStringLiteral("openSettings"), ctrl(Qt::Key_Comma));
    add(app, tr("Check for Updates…"), MenuCommand::checkForUpdates, QStringLiteral("checkForUpdates"));
    app->addSeparator();
    add(app, tr("Hide Brindlewick"), MenuCommand::hide, QStringLiteral("hide"), ctrl(Qt::Key_H));
    app->addSeparator();
    add(app, tr("Quit Brindlewick"), MenuCommand::quit, QStringLiteral("terminate"), ctrl(Qt::Key_Q));

    QMenu* file = newMenu(tr("File"));
    QAction* capture =
        add(file, tr("Quick Capture"), MenuCommand::toggleQuickCapture, QStringLiteral("toggleQuickCapture"));
    // menuWillOpen() and menuDidClose() find the item by this tag, so they work whatever its text
    // or position is.
    setMenuTag(capture, MenuTag::quickCapture);
    add(file, tr("New Task"), MenuCommand::newTask, QStringLiteral("newTask"), ctrl(Qt::Key_N));
    file->addSeparator();
    add(file, tr("Close Window"), MenuCommand::closeWindow, QStringLiteral("performClose"), ctrl(Qt::Key_W));
    // This is connected after the validation in newMenu, so it runs second on aboutToShow. The
    // hint is in the text before the menu is drawn and is taken off again on hiding.
    connect(file, &QMenu::aboutToShow, this, [this, file] { m_actions.menuWillOpen(file); });
    connect(file, &QMenu::aboutToHide, this, [this, file] { m_actions.menuDidClose(file); });

    QMenu* edit = newMenu(tr("Edit"));
    add(edit, tr("Undo"), MenuCommand::undo, QStringLiteral("undo"), ctrl(Qt::Key_Z));
    add(edit, tr("Redo"), MenuCommand::redo, QStringLiteral("redo"), ctrlShift(Qt::Key_Z));
    edit->addSeparator();
    add(edit, tr("Cut"), MenuCommand::cut, QStringLiteral("cut"), ctrl(Qt::Key_X));
    add(edit, tr("Copy"), MenuCommand::copy, QStringLiteral("copy"), ctrl(Qt::Key_C));
    add(edit, tr("Paste"), MenuCommand::paste, QStringLiteral("paste"), ctrl(Qt::Key_V));
    add(edit, tr("Paste and Match Style"), MenuCommand::pasteAsPlainText, QStringLiteral("pasteAsPlainText"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V));
    add(edit, tr("Delete"), MenuCommand::deleteSelection, QStringLiteral("delete"));
    add(edit, tr("Select All"), MenuCommand::selectAll, QStringLiteral("selectAll"), ctrl(Qt::Key_A));

    QMenu* view = newMenu(tr("View"));
    add(view, tr("Reload"), MenuCommand::reload, QStringLiteral("reload"), ctrl(Qt::Key_R));
    view->addSeparator();
    add(view, tr("Actual Size"), MenuCommand::actualSize, QStringLiteral("actualSize"), ctrl(Qt::Key_0));
    // Ctrl+= zooms in as well, for keyboards where "+" needs Shift. A hidden
    // item's keys are off here, so the one item carries both; the menu shows
    // the first.
    QAction* zoomIn = add(view, tr("Zoom In"), MenuCommand::zoomIn, QStringLiteral("zoomIn"));
    zoomIn->setShortcuts({ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)});
    add(view, tr("Zoom Out"), MenuCommand::zoomOut, QStringLiteral("zoomOut"), ctrl(Qt::Key_Minus));
    view->addSeparator();
    // The desktop's own full-screen key (F11 here).
    add(view, tr("Enter Full Screen"), MenuCommand::toggleFullScreen, QStringLiteral("toggleFullScreen"),
        QKeySequence(QKeySequence::FullScreen));

    QMenu* go = newMenu(tr("Go"));
    // The Go items share the object names "goTo" and "webCommand", so only their data tells them
    // apart, both for item() and for the command that is run.
    add(go, tr("Home"), MenuCommand::goTo, QStringLiteral("goTo"), ctrlShift(Qt::Key_H), QStringLiteral("/"));
    add(go, tr("Inbox"), MenuCommand::goTo, QStringLiteral("goTo"), ctrl(Qt::Key_1), QStringLiteral("/inbox"));
    add(go, tr("Tasks"), MenuCommand::goTo, QStringLiteral("goTo"), ctrl(Qt::Key_2), QStringLiteral("/tasks"));
    add(go, tr("Chat"), MenuCommand::goTo, QStringLiteral("goTo"), ctrl(Qt::Key_3), QStringLiteral("/chat"));
    go->addSeparator();
    add(go, tr("Ask Quorrel"), MenuCommand::webCommand, QStringLiteral("webCommand"), ctrl(Qt::Key_Slash),
        QStringLiteral("quorrel"));
    add(go, tr("Search"), MenuCommand::webCommand, QStringLiteral("webCommand"), ctrlShift(Qt::Key_F),
        QStringLiteral("search"));
    add(go, tr("Command Palette"), MenuCommand::webCommand, QStringLiteral("webCommand"), ctrl(Qt::Key_P),
        QStringLiteral("command-palette"));

    QMenu* window = newMenu(tr("Window"));
    add(window, tr("Minimize"), MenuCommand::minimize, QStringLiteral("performMiniaturize"), ctrl(Qt::Key_M));
    add(window, tr("Zoom"), MenuCommand::zoomWindow, QStringLiteral("performZoom"));
    window->addSeparator();
    QAction* main = add(window, tr("Brindlewick"), MenuCommand::showMainWindow, QStringLiteral("showMainWindow"));
    setMenuTag(main, MenuTag::mainWindow);
    add(window, tr("Bring All to Front"), MenuCommand::arrangeInFront, QStringLiteral("arrangeInFront"));

    QMenu* help = newMenu(tr("Help"));
    const MakerSite site = MakerSite::fromInfo(platform::InfoDictionary::main());
    // An invalid URL becomes an invalid QVariant, which add() does not store. The item stays
    // visible and enabled, but openLink() finds no URL in it and returns.
    const auto link = [](const QUrl& url) { return url.isValid() ? QVariant(url) : QVariant(); };
    add(help, tr("Brindlewick Help"), MenuCommand::openLink, QStringLiteral("openLink"), {}, link(site.help));
    add(help, tr("Send Feedback"), MenuCommand::openLink, QStringLiteral("openLink"), {}, link(site.feedback));
    help->addSeparator();
    add(help, tr("Privacy Policy"), MenuCommand::openLink, QStringLiteral("openLink"), {}, link(site.privacy));
}

// Does nothing while there is no main window, and nothing once the bar has a parent, so repeated
// calls are harmless. From here on the window owns the bar.
void MainMenu::install()
{
    QWidget* window = m_mainWindow ? m_mainWindow() : nullptr;
    if (!window || !m_bar || m_bar->parent())
        return;
    m_bar->setParent(window);
    // The layout has to know the bar to reserve room for it above the window's content.
    if (QLayout* layout = window->layout())
        layout->setMenuBar(m_bar);
    // setParent() hides a widget, so the bar must be shown again explicitly.
    m_bar->show();
}

// A shortcut works in a window that holds its action, so adding the actions is enough. The window
// does not take ownership of them.
void MainMenu::attachTo(QWidget* window)
{
    if (window)
        window->addActions(m_items);
}

void MainMenu::validateAll()
{
    if (!m_bar)
        return;
    // Only the bar's direct menus are visited, and validateMenu() does not go down into submenus.
    for (QAction* action : m_bar->actions()) {
        if (QMenu* menu = action->menu())
            m_actions.validateMenu(menu);
    }
}

// Without data the first item of that name wins. With data, item("goTo", "/tasks") passes over the
// items holding "/" and "/inbox" and returns the one whose data is equal.
QAction* MainMenu::item(const QString& name, const QVariant& data) const
{
    for (QAction* action : m_bar->findChildren<QAction*>(name)) {
        if (!data.isValid() || action->data() == data)
            return action;
    }
    return nullptr;
}

QMenu* MainMenu::menu(const QString& title) const
{
    for (QAction* action : m_bar->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// The application object must already exist, as it becomes the menu's parent.
MainMenu* buildMainMenu(MenuShell shell)
{
    auto* menu = new MainMenu(std::move(shell), platform::UserDefaults::standard(), QCoreApplication::instance());
    // With the menu as context, the call is dropped if the menu is destroyed first. The zoom is
    // restored before validating, because a stored zoom of 3 must leave Zoom In disabled.
    QTimer::singleShot(0, menu, [menu] {
        menu->install();
        menu->actions().restorePageZoom();
        menu->validateAll();
    });
    return menu;
}
