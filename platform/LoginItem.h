#pragma once

#include <QString>
#include <optional>

namespace platform {

// The application's entry among the programs the desktop starts when the
// user logs in.
class LoginItem {
public:
    enum class Status {
        notRegistered, // the desktop will not start the program
        enabled, // the desktop starts the program at login
        requiresApproval, // registered, but the user still has to allow it
        notFound, // the program itself cannot be found, so it cannot be registered
    };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // Each answers nothing on success, else a description of the failure
    // for the user (one sentence, ending with a full stop).
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
};

// The login item as an XDG autostart entry: a desktop entry that starts this
// program, in the user's autostart folder. Registered while the file exists
// and is not switched off: Hidden=true (the desktops' common way) or
// X-GNOME-Autostart-enabled=false (GNOME's).
class XdgAutostartLoginItem final : public LoginItem {
public:
    // `programPath` is the program the entry starts: empty, or not an
    // executable file, makes the item "not found".
    XdgAutostartLoginItem(QString entryPath, QString programPath);

    // The application's own entry: "brindlewick.desktop" in
    // $XDG_CONFIG_HOME/autostart, starting the running program.
    static XdgAutostartLoginItem mainApp();

    Status status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    QString entryPath() const { return m_entryPath; }

    // The Exec value that runs `programPath` with no arguments: quoted and
    // escaped as desktop entries require, so that no character of the path
    // is read as an argument break, a field code or an escape. Nothing for a
    // path that cannot be written on one line.
    static std::optional<QString> execLine(const QString& programPath);

private:
    QString m_entryPath;
    QString m_programPath;
};

} // namespace platform
