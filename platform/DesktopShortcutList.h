#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>

typedef struct _GSettings GSettings;

// The program's own entry in the desktop's list of custom keyboard shortcuts,
// for desktops that offer no global shortcuts to applications (GNOME on
// Wayland): the desktop runs the entry's command when its key goes down,
// from any application. The list is the media-keys settings' key
// `custom-keybindings` (paths of entries), each entry an instance of the
// relocatable schema `...media-keys.custom-keybinding` (name, command,
// binding such as "<Control><Alt>space"). Everything is read and written
// through GSettings; only our entry, at its own fixed path, is ever written,
// and the list only gains or loses that path, whatever else it holds.
class DesktopShortcutList : public QObject {
    Q_OBJECT
public:
    static constexpr auto listSchema = "org.gnome.settings-daemon.plugins.media-keys";
    static constexpr auto listKey = "custom-keybindings";
    static constexpr auto entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    static constexpr auto entryPath = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/brindlewick-quick-capture/";

    // Whether both schemas are installed (the desktop has such a list).
    static bool isAvailable();
    // Whether this session is one where the list is the way to a global
    // key: GNOME (by XDG_CURRENT_DESKTOP) on Wayland (by XDG_SESSION_TYPE or
    // WAYLAND_DISPLAY), with the list available. On X11 sessions a key
    // grab serves, whatever the desktop.
    static bool servesThisSession();

    // The accelerator text of the first chord of `binding` in the desktop's
    // notation ("<Control><Alt>space"); empty for a key it cannot name.
    static QString acceleratorFor(const QKeySequence& binding);
    // Whether two accelerator texts name the same chord, whatever the
    // spelling of their modifiers ("<Primary>", "<Ctrl>", "<Control>") and
    // the case of their key.
    static bool sameAccelerator(const QString& first, const QString& second);

    // The entry named `name` that runs `command` (program and arguments,
    // quoted for the desktop's command line). Requires isAvailable().
    DesktopShortcutList(QString name, QStringList command, QObject* parent = nullptr);
    ~DesktopShortcutList() override;

    // Whether our entry is listed, runs our command and is bound to the
    // first chord of `binding`: the key then reaches us.
    bool holds(const QKeySequence& binding) const;
    // Writes our entry with `binding` and lists it (an empty binding
    // removes it). False when the key has no name in the desktop's notation
    // or the settings could not be written.
    bool setBinding(const QKeySequence& binding);
    // Takes our entry out of the list and resets it.
    bool remove();

    // The command line as the entry holds it.
    QString commandLine() const { return m_commandLine; }

Q_SIGNALS:
    // The list or our entry changed, by us or by anyone else.
    void changed();

private:
    QStringList listedPaths() const;
    bool writeList(const QStringList& paths);

    QString m_name;
    QString m_commandLine;
    GSettings* m_list = nullptr;
    GSettings* m_entry = nullptr;
};
