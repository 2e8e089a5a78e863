#pragma once

#include <QPalette>

struct GlancePalette;

// The look of the application's standard widgets (menus, dialogs, the
// settings form): Qt's Fusion style with one light or one dark palette for
// the whole application. The native views paint with GlancePalette instead.
namespace ApplicationPalette {

QPalette light();
QPalette dark();

// The standard widgets' palette in the colours of the native views, for a
// form of standard widgets that looks like the glance and the capture panel
// (the settings window): the background behind the form (Window), raised
// cards (AlternateBase) with hairline borders (Mid), fields and check boxes
// on the hover fill (Base), primary text, secondary text (PlaceholderText),
// disabled text in the outline colour, and the accent for selections.
QPalette fromGlance(const GlancePalette& glance);

// Puts Fusion and the light or dark palette on the running application; does
// nothing before a QGuiApplication exists. Widgets receive Qt's palette-change
// event, so standard widgets repaint by themselves.
void install(bool dark);

// Whether the application's palette is the dark one.
bool isInstalledDark();

} // namespace ApplicationPalette
