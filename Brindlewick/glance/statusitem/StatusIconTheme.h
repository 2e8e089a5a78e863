#pragma once

#include <QString>

// The status item's icon as a panel loads it by name: one symbolic SVG, drawn
// in a single colour that the panel replaces with its own foreground (GNOME
// recolours every shape of a "-symbolic" icon; Plasma sets the colour of the
// "ColorScheme-Text" class), so it is legible on a black top bar and on light
// and dark panels alike. The pixmaps the item also sends are the fallback for
// hosts that load no names.
namespace StatusIconTheme {

inline const QString iconName = QStringLiteral("brindlewick-symbolic");

// Copies the icon out of the program's resources into the icon folder of
// platform::IconFiles under `base` (empty: the default one): at its root,
// where GNOME's status-item host looks up a name, and as
// hicolor/scalable/status/, the theme layout. Answers the folder for the
// item's IconThemePath, empty when it cannot be written.
QString exportTo(const QString& base = {});

} // namespace StatusIconTheme
