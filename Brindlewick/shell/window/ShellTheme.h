#pragma once

#include <QColor>
#include <QString>
#include <memory>

// What the shell needs of the theme controller: apply the stored theme, take
// the theme the page reports, and the window background of the current look.
// After each change of theme the controller posts "BWThemeDidChange" on the
// default notification centre; the main window and the web view repaint then.
class ShellTheme {
public:
    virtual ~ShellTheme() = default;

    // The application's look follows the stored theme (before any window exists).
    virtual void apply() = 0;
    // A theme name from the page; unknown or unchanged names are ignored.
    virtual void setTheme(const QString& name) = 0;
    virtual bool isDark() const = 0;
    // The window background of the current look, painted under the page.
    virtual QColor backgroundColor() const = 0;

    // The theme the shell uses; a plain light look until one is installed.
    static ShellTheme& current();
    static void install(std::shared_ptr<ShellTheme> theme);
};
