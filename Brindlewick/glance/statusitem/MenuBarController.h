#pragma once

#include "Brindlewick/glance/statusitem/GlanceShell.h"
#include "Brindlewick/glance/statusitem/TrayPopoverController.h"
#include "Brindlewick/store/BWSettingsKeys.h"

#include <QColor>
#include <QDBusConnection>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

class DBusMenu;
class QSystemTrayIcon;
class StatusNotifierItem;

namespace platform {
class UserDefaults;
class WakeObserver;
} // namespace platform

// The user's choice to show the item in the status area.
inline const QString& BWShowMenuBarItem = BWSettingsKey::showMenuBarItem;

// The application's entry in the desktop's status area: the icon (a symbolic
// one by name, with pixmaps as the fallback), the minutes to a meeting that
// starts within the hour beside it, a click that opens or closes the glance,
// and a menu with the glance, quick capture, the main window, settings, the
// update check and quit. It follows the two settings at once. It speaks
// the status-notifier protocol when a watcher runs, and falls back to a plain
// tray icon (minutes in its tooltip) when none does.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    static inline const QString itemId = QStringLiteral("BrindlewickMenuBarItem");
    // The widest label, so hosts keep the item's width steady.
    static inline const QString labelGuide = QStringLiteral("60 min");
    static constexpr std::chrono::milliseconds countdownInterval{30000};
    // A click this soon after the glance closed (the click that closed it) does not reopen it.
    static constexpr double reopenGuard = 0.25;

    // The glance comes first: hosts that open the menu on a click (GNOME's)
    // and send Activate only on a double click reach it in one click there.
    enum class MenuEntry { glance = 8, quickCapture = 1, openMain = 2, settings = 4, checkForUpdates = 5, quit = 7 };

    struct Options {
        TrayPopoverController::Options popover;
        platform::UserDefaults* defaults = nullptr; // the standard defaults when empty
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Wakes come from logind on the system bus unless a test gives its own.
        platform::WakeObserver* wake = nullptr;
        bool darkPanel = true;
        // The mark's colour where the panel's own is known (Plasma's); when
        // invalid, a light mark on a dark panel and a dark one on a light.
        QColor panelInk;
        // Whether the symbolic icon is written for the panel to load by name
        // (StatusIconTheme), and under which base folder (empty: the
        // default one).
        bool exportsIconTheme = false;
        QString iconThemeBase;
    };

    // The process's controller: the shell's ways out, the standard defaults,
    // the session bus. `shortcutHint` describes the quick-capture shortcut
    // for the capture field (empty text when none is set).
    explicit MenuBarController(GlanceShell shell, std::function<QString()> shortcutHint = {},
                               QObject* parent = nullptr);
    MenuBarController(Options options, QObject* parent);
    ~MenuBarController() override;

    static bool menuBarItemEnabled(const platform::UserDefaults& defaults);

    TrayPopoverController& tray() { return *m_tray; }
    StatusNotifierItem& statusItem() { return *m_item; }
    DBusMenu& dbusMenu() { return *m_dbusMenu; }
    // The plain tray icon, present only while no watcher runs.
    QSystemTrayIcon* fallbackIcon() const { return m_fallback; }
    QMenu* contextMenu() const { return m_contextMenu.get(); }

    bool isItemVisible() const { return m_visible; }
    // The minutes shown beside the icon ("12 min"), empty without.
    QString countdownText() const { return m_countdown; }
    // "Brindlewick", or "Brindlewick, next meeting in 12 minutes".
    QString accessibleLabel() const { return m_accessibleLabel; }

    void updateVisibility();
    void updateCountdown();
    // A click on the item at `point` (global; none when the host gave none).
    void handleClick(std::optional<QPoint> point);
    void showContextMenu(std::optional<QPoint> point);

    // The glance from the menu's first entry.
    void showGlance();
    void quickCapture();
    void openMain();
    void openSettings();
    void checkForUpdates();
    void quit();

private:
    void trigger(int entry);
    void useFallback(bool fallback);
    void applyIcon();
    // The quick-capture binding in force, read from the shortcut's
    // description; empty when none is set.
    QKeySequence captureBinding() const;
    // Shows the binding in force beside "Quick Capture" in both menus.
    void updateShortcutHint();
    // The logical point for a host's point (remembered as the item's place),
    // else the fallback tray icon's edge, else none.
    std::optional<QPoint> anchor(std::optional<QPoint> point);
    QMenu* buildContextMenu();

    Options m_options;
    GlanceShell m_shell;
    platform::UserDefaults& m_defaults;
    std::unique_ptr<TrayPopoverController> m_tray;
    DBusMenu* m_dbusMenu;
    StatusNotifierItem* m_item;
    QSystemTrayIcon* m_fallback = nullptr;
    std::unique_ptr<QMenu> m_contextMenu;
    std::unique_ptr<platform::WakeObserver> m_ownWake;
    QTimer m_countdownTimer;
    bool m_visible = false;
    QString m_countdown;
    QString m_accessibleLabel;
    // Where the host last reported the item (logical), for the menu's glance entry.
    std::optional<QPoint> m_itemPoint;
};
