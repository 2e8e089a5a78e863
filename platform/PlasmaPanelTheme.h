#pragma once

#include <QColor>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace platform {

// The colours Plasma draws its panels in, which the user picks apart from
// the applications' colour scheme (a dark panel over light applications is
// common): those of the Plasma theme named in `plasmarc` ([Theme] name,
// "default" when unset), from that theme's `colors` file under
// plasma/desktoptheme/ in the data folders, group [Colors:Window]. A theme
// without one (the default) draws in the colour scheme's colours
// (`kdeglobals`), and without those in Breeze's light ones. Followed live:
// the user's configuration folder is watched, and a change of either file
// (the desktop replaces them when it writes) is read again.
class PlasmaPanelTheme : public QObject {
    Q_OBJECT
public:
    explicit PlasmaPanelTheme(QObject* parent = nullptr);

    // Whether the session is Plasma's (XDG_CURRENT_DESKTOP names KDE).
    static bool isPlasmaSession();

    // The panels' text and icons, and their background.
    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }
    bool isDark() const { return m_background.lightnessF() < 0.5; }

Q_SIGNALS:
    // Either colour changed.
    void changed();

private:
    void read();
    void watch();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QColor m_foreground;
    QColor m_background;
};

} // namespace platform
