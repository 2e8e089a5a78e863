/*
 * Keeps the process's one theme in a slot that install() replaces, with a fixed light one made on
 * first use.
 */
#include "Brindlewick/shell/window/ShellTheme.h"

namespace {

// Until the theme controller is installed: the light look, which follows nothing.
class PlainTheme : public ShellTheme {
public:
    void apply() override { }
    void setTheme(const QString&) override { }
    bool isDark() const override { return false; }
    QColor backgroundColor() const override { return QColor(0xF5F1E8); }
};

std::shared_ptr<ShellTheme>& slot()
{
    static std::shared_ptr<ShellTheme> theme = std::make_shared<PlainTheme>();
    return theme;
}

} // namespace

ShellTheme& ShellTheme::current()
{
    return *slot();
}

void ShellTheme::install(std::shared_ptr<ShellTheme> theme)
{
    // A null theme brings the plain look back. References taken from current() earlier may end
    // here.
    slot() = theme ? std::move(theme) : std::make_shared<PlainTheme>();
}
