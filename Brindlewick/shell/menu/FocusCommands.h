#pragma once

#include "Brindlewick/shell/menu/MenuCommand.h"

class QWidget;

// The commands that have no target of their own and go where the keyboard
// is: editing commands to the focused text field or, when the focus is in a
// web view, to its page; window commands to the active window; hide and quit
// to the application.
namespace FocusCommands {

// True when `command` is one of them.
bool handles(MenuCommand command);
// Carries it out; does nothing when nothing can take it.
void perform(MenuCommand command);
// The editing command for an explicit widget (the focused one in `perform`).
void performEditing(MenuCommand command, QWidget* focus);

} // namespace FocusCommands
