#pragma once

#include "Brindlewick/shell/window/ShellTheme.h"

// The shell's theme backed by the style kit's ThemeController: the stored
// "BWTheme", the desktop's colour scheme under "system", and the change
// notification that the controller posts after each change.
class StyleKitTheme : public ShellTheme {
public:
    void apply() override;
    void setTheme(const QString& name) override;
    bool isDark() const override;
    QColor backgroundColor() const override;
};
