/*
 * Runs the command stored on a menu item, either through the MenuShell functions, on the page
 * zoom, or by passing it to FocusCommands. The current zoom is kept nowhere in this class: it is
 * read from the web view each time, while the user defaults are written on a change and read back
 * by restorePageZoom(). Validation uses the same reading, so an item's enabled state follows what
 * the view really shows. The shell is asked for the web view on every use, since there may be none
 * yet.
 */
#include "Brindlewick/shell/menu/MenuActions.h"

#include "Brindlewick/shell/menu/AboutPanel.h"
#include "Brindlewick/shell/menu/FocusCommands.h"
#include "Brindlewick/shell/menu/PageZoom.h"
#include "platform/InfoDictionary.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QMenu>
#include <QWebEngineView>
#include <cmath>

namespace {

// The Quick Capture item's text; the shortcut goes after a tab, where a menu
// shows key equivalents, without becoming one.
QString quickCaptureText()
{
    return MenuActions::tr("Quick Capture");
}

} // namespace

// The defaults are held by reference and must outlive this object.
MenuActions::MenuActions(MenuShell shell, platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_shell(std::move(shell))
    , m_defaults(defaults)
{
}

// The panel has no parent to delete it. The QPointer is null if it was never made or is already
// destroyed.
MenuActions::~MenuActions()
{
    delete m_about;
}

void MenuActions::perform(QAction* item)
{
    const MenuCommand command = menuCommand(item);
    switch (command) {
    case MenuCommand::showAbout:
        return showAbout();
    case MenuCommand::openSettings:
        return openSettings();
    case MenuCommand::checkForUpdates:
        return checkForUpdates();
    case MenuCommand::toggleQuickCapture:
        return toggleQuickCapture();
    case MenuCommand::newTask:
        return newTask();
    case MenuCommand::reload:
        return reload();
    case MenuCommand::actualSize:
        return actualSize();
    case MenuCommand::zoomIn:
        return zoomIn();
    case MenuCommand::zoomOut:
        return zoomOut();
    case MenuCommand::goTo:
        return goTo(item);
    case MenuCommand::webCommand:
        return webCommand(item);
    case MenuCommand::showMainWindow:
        return showMainWindow();
    case MenuCommand::openLink:
        return openLink(item);
    // An item without a command arrives here as `none`. Whatever FocusCommands does not handle is
    // dropped silently.
    default:
        if (FocusCommands::handles(command))
            FocusCommands::perform(command);
        return;
    }
}

void MenuActions::showAbout()
{
    // One panel is made on first use and then reused. If it has been destroyed meanwhile, the
    // QPointer is null and a new one is made and announced again, so that the menu's keys reach it
    // too.
    if (!m_about) {
        const AboutContent content =
            AboutContent::fromInfo(platform::InfoDictionary::main(), m_shell.fallbackVersion());
        m_about = new AboutPanel(content);
        Q_EMIT windowMade(m_about);
    }
    // Brought to the front itself: activating the application here would
    // raise the main window over it.
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MenuActions::openSettings()
{
    m_shell.openSettings();
}

void MenuActions::checkForUpdates()
{
    m_shell.checkForUpdates();
}

void MenuActions::toggleQuickCapture()
{
    m_shell.toggleCapture();
}

void MenuActions::newTask()
{
    m_shell.sendCommand(QStringLiteral("new-task"));
}

// The view is asked for after the window is shown, so one made by that call is found as well.
// Without a view only the window comes up.
void MenuActions::reload()
{
    m_shell.showMainWindow();
    m_shell.activate();
    if (QWebEngineView* view = m_shell.webView())
        view->reload();
}

void MenuActions::actualSize()
{
    setPageZoom(1);
}

// Starts from the view's real factor, which need not be one of the steps: 1.1 goes to 1.15.
// Without a view it counts from 1.
void MenuActions::zoomIn()
{
    setPageZoom(PageZoom::zoomedIn(pageZoom()));
}

void MenuActions::zoomOut()
{
    setPageZoom(PageZoom::zoomedOut(pageZoom()));
}

void MenuActions::goTo(const QAction* item)
{
    const QVariant path = item->data();
    // The type is checked before anything is shown, because toString() would also turn a number
    // into text and navigate to it.
    if (path.typeId() != QMetaType::QString)
        return;
    m_shell.showMainWindow();
    m_shell.navigate(path.toString());
    m_shell.activate();
}

void MenuActions::webCommand(const QAction* item)
{
    const QVariant name = item->data();
    if (name.typeId() == QMetaType::QString)
        m_shell.sendCommand(name.toString());
}

void MenuActions::showMainWindow()
{
    m_shell.showMainWindow();
    m_shell.activate();
}

void MenuActions::openLink(const QAction* item)
{
    const QVariant url = item->data();
    // An item that was given no link has data of no type and stops here.
    if (url.typeId() == QMetaType::QUrl && url.toUrl().isValid())
        m_shell.openURL(url.toUrl());
}

// Only the zoom items can be disabled. At a zoom of 3, for example, Zoom In is off while Zoom Out
// and Actual Size are on.
bool MenuActions::validateMenuItem(QAction* item)
{
    switch (menuCommand(item)) {
    case MenuCommand::actualSize:
        return !PageZoom::isActualSize(pageZoom());
    case MenuCommand::zoomIn:
        return PageZoom::canZoomIn(pageZoom());
    case MenuCommand::zoomOut:
        return PageZoom::canZoomOut(pageZoom());
    case MenuCommand::showMainWindow:
        // The item stands in for the window's own entry in a list of open
        // windows, which this desktop's menus do not have: it always shows.
        item->setVisible(true);
        return true;
    default:
        return true;
    }
}

void MenuActions::validateMenu(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        // Separators and items that open a submenu keep the state they have.
        if (!item->isSeparator() && !item->menu())
            item->setEnabled(validateMenuItem(item));
    }
}

void MenuActions::menuWillOpen(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        if (menuTag(item) != MenuTag::quickCapture)
            continue;
        // Read at each opening, so a shortcut changed since the last time shows correctly. With
        // none in force the text stays plain, without a trailing tab.
        const QString shortcut = m_shell.captureShortcutText();
        item->setText(shortcut.isEmpty() ? quickCaptureText() : quickCaptureText() + QLatin1Char('\t') + shortcut);
    }
}

void MenuActions::menuDidClose(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        if (menuTag(item) == MenuTag::quickCapture)
            item->setText(quickCaptureText());
    }
}

double MenuActions::pageZoom() const
{
    const QWebEngineView* view = m_shell.webView();
    return view ? view->zoomFactor() : 1.0;
}

// The factor is clamped first, so the view and the defaults get the same number: 10 becomes 3 in
// both. It is stored even when there is no view to apply it to.
void MenuActions::setPageZoom(double factor)
{
    const double zoom = PageZoom::clamped(factor);
    if (QWebEngineView* view = m_shell.webView())
        view->setZoomFactor(zoom);
    // An exact comparison is enough for the menu's own commands, since Actual Size passes 1 itself
    // and the step table holds exactly 1.
    if (zoom == 1)
        m_defaults.remove(PageZoom::defaultsKey);
    else
        m_defaults.setValue(PageZoom::defaultsKey, zoom);
}

void MenuActions::restorePageZoom()
{
    bool readable = false;
    const double stored = m_defaults.value(PageZoom::defaultsKey).toDouble(&readable);
    // Written as a negated comparison so that NaN, for which every comparison is false, is turned
    // away along with zero and negative values.
    if (!readable || !(stored > 0))
        return;
    if (QWebEngineView* view = m_shell.webView())
        view->setZoomFactor(PageZoom::clamped(stored));
}
