/*
 * Carries out menu commands on whatever has the focus. perform() splits them in two: editing
 * commands go to the focused widget, the rest to the active window or the whole application. An
 * editing command is sent to the web page when the focus lies inside a web view, and otherwise to
 * one of three Qt edit classes. handles() tells a caller which commands are covered here, and
 * isEditing() is the dividing line that all three public functions rely on.
 */
#include "Brindlewick/shell/menu/FocusCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

namespace FocusCommands {

namespace {

QWebEngineView* enclosingWebView(QWidget* widget)
{
    // The engine's focus proxy is a child of the view.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<QWebEngineView*>(w))
            return view;
    }
    // No view above the widget: the caller goes on to try the native edits.
    return nullptr;
}

void performOnPage(MenuCommand command, QWebEnginePage* page)
{
    // The actions work on the page's own focus and selection, which Qt's widgets know nothing
    // about.
    switch (command) {
    case MenuCommand::undo:
        page->triggerAction(QWebEnginePage::Undo);
        break;
    case MenuCommand::redo:
        page->triggerAction(QWebEnginePage::Redo);
        break;
    case MenuCommand::cut:
        page->triggerAction(QWebEnginePage::Cut);
        break;
    case MenuCommand::copy:
        page->triggerAction(QWebEnginePage::Copy);
        break;
    case MenuCommand::paste:
        page->triggerAction(QWebEnginePage::Paste);
        break;
    case MenuCommand::pasteAsPlainText:
        page->triggerAction(QWebEnginePage::PasteAndMatchStyle);
        break;
    case MenuCommand::selectAll:
        page->triggerAction(QWebEnginePage::SelectAll);
        break;
    case MenuCommand::deleteSelection:
        // The engine has no delete action; the editing command does the
        // same, in our own script world where the page cannot replace it.
        page->runJavaScript(QStringLiteral("document.execCommand('delete')"), QWebEngineScript::ApplicationWorld);
        break;
    default:
        break;
    }
}

// A line is plain text already; a text edit takes the clipboard's text.
void pastePlainText(QLineEdit* edit)
{
    edit->paste();
}
// For a QLineEdit the plain overload above wins over this template, which serves the two
// multi-line edits.
template <typename TextEdit>
void pastePlainText(TextEdit* edit)
{
    // insertPlainText() is a program's edit and ignores the read-only state, so that has to be
    // checked here.
    if (!edit->isReadOnly())
        edit->insertPlainText(QApplication::clipboard()->text());
}

void deleteSelection(QLineEdit* edit)
{
    // Without a selection del() would remove the character after the cursor, so the selection is
    // required first.
    if (!edit->isReadOnly() && edit->hasSelectedText())
        edit->del();
}
template <typename TextEdit>
void deleteSelection(TextEdit* edit)
{
    // textCursor() returns a copy, but the copy edits the same document, so it need not be set
    // back. With nothing selected the call changes nothing.
    if (!edit->isReadOnly())
        edit->textCursor().removeSelectedText();
}

// QLineEdit, QTextEdit and QPlainTextEdit.
template <typename Edit>
void performOnEdit(MenuCommand command, Edit* edit)
{
    // The three classes share these method names but no base class that declares them, hence a
    // template.
    switch (command) {
    case MenuCommand::undo:
        edit->undo();
        break;
    case MenuCommand::redo:
        edit->redo();
        break;
    case MenuCommand::cut:
        edit->cut();
        break;
    case MenuCommand::copy:
        edit->copy();
        break;
    case MenuCommand::paste:
        edit->paste();
        break;
    case MenuCommand::pasteAsPlainText:
        pastePlainText(edit);
        break;
    case MenuCommand::deleteSelection:
        deleteSelection(edit);
        break;
    case MenuCommand::selectAll:
        edit->selectAll();
        break;
    default:
        break;
    }
}

bool isEditing(MenuCommand command)
{
    // A new editing command has to be listed here and handled in both performOnPage() and
    // performOnEdit(). Left out here it goes to the window branch, and left out there it falls
    // into a default that does nothing.
    switch (command) {
    case MenuCommand::undo:
    case MenuCommand::redo:
    case MenuCommand::cut:
    case MenuCommand::copy:
    case MenuCommand::paste:
    case MenuCommand::pasteAsPlainText:
    case MenuCommand::deleteSelection:
    case MenuCommand::selectAll:
        return true;
    default:
        return false;
    }
}

void performOnWindow(MenuCommand command)
{
    // Null when none of the application's windows is active; closing, minimizing, zooming and full
    // screen then do nothing.
    QWidget* window = QApplication::activeWindow();
    switch (command) {
    case MenuCommand::closeWindow:
        if (window)
            window->close();
        break;
    case MenuCommand::minimize:
        if (window)
            window->showMinimized();
        break;
    case MenuCommand::zoomWindow:
        // Acts as a switch: a maximized window goes back to normal, any other is maximized.
        if (window)
            window->isMaximized() ? window->showNormal() : window->showMaximized();
        break;
    case MenuCommand::toggleFullScreen:
        if (window)
            window->isFullScreen() ? window->showNormal() : window->showFullScreen();
        break;
    case MenuCommand::arrangeInFront:
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Minimized windows stay minimized, and popups are left out because they belong to a
            // passing interaction.
            if (top->isVisible() && !top->isMinimized() && top->windowType() != Qt::Popup)
                top->raise();
        }
        // The loop raises windows in the list's order, which says nothing about use, so the window
        // that was active is activated again afterwards.
        if (window)
            window->activateWindow();
        break;
    case MenuCommand::hide:
        // Closing the main window only hides it; the launcher entry or the
        // status item brings the application back.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // hide() sends no close event, so no window gets to refuse or to run its closing code.
            if (top->isVisible() && top->isWindow())
                top->hide();
        }
        break;
    case MenuCommand::quit:
        QCoreApplication::quit();
        break;
    default:
        break;
    }
}

} // namespace

bool handles(MenuCommand command)
{
    switch (command) {
    case MenuCommand::hide:
    case MenuCommand::quit:
    case MenuCommand::closeWindow:
    case MenuCommand::minimize:
    case MenuCommand::zoomWindow:
    case MenuCommand::toggleFullScreen:
    case MenuCommand::arrangeInFront:
        return true;
    default:
        // Whatever is neither a window command nor an editing command ends up false here.
        return isEditing(command);
    }
}

void performEditing(MenuCommand command, QWidget* focus)
{
    // Commands of the other kind are ignored even with a focus widget, so a direct caller cannot
    // close a window through this function.
    if (!focus || !isEditing(command))
        return;
    // The web view is tried first because the focus inside it sits on the engine's own child
    // widget. QTextEdit and QPlainTextEdit are unrelated classes and need a cast each; a focus on
    // some other widget, such as a button, does nothing.
    if (QWebEngineView* view = enclosingWebView(focus))
        performOnPage(command, view->page());
    else if (auto* line = qobject_cast<QLineEdit*>(focus))
        performOnEdit(command, line);
    else if (auto* text = qobject_cast<QTextEdit*>(focus))
        performOnEdit(command, text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        performOnEdit(command, plain);
}

void perform(MenuCommand command)
{
    // The focus widget is read at the moment of the command, so the edit lands where the user is
    // then.
    if (isEditing(command))
        performEditing(command, QApplication::focusWidget());
    else
        performOnWindow(command);
}

} // namespace FocusCommands
