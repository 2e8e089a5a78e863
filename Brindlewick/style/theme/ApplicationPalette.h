#pragma once

#include <QPalette>

// The look of the application's standard widgets (menus, dialogs, the
// settings form): Qt's Fusion style with one light or one dark palette for
// the whole application. The native views paint with GlancePalette instead.
namespace ApplicationPalette {

QPalette light();
QPalette dark();

// Puts Fusion and the light or dark palette on the running application; does
// nothing before a QGuiApplication exists. Widgets receive Qt's palette-change
// event, so standard widgets repaint by themselves.
void install(bool dark);

// Whether the application's palette is the dark one.
bool isInstalledDark();

} // namespace ApplicationPalette
