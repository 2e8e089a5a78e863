/*
 * Keeps Brindlewick's entry in the desktop's status area and turns clicks and menu choices on it
 * into opening the glance or calling the shell. Settings, snapshot changes, wakes and a timer lead
 * to updateVisibility() and updateCountdown(), which act only when their result differs from
 * m_visible or m_countdown. Clicks from the status-notifier item and the fallback tray icon meet
 * in handleClick(), and choices from the D-Bus menu and the QMenu meet in trigger(). The popover,
 * the D-Bus menu and the item are built in that order, since the menu's signals reach the popover
 * and the item takes the menu.
 */
#include "Brindlewick/glance/statusitem/MenuBarController.h"

#include "Brindlewick/glance/TodayGlance.h"
#include "Brindlewick/glance/statusitem/DBusMenu.h"
#include "Brindlewick/glance/statusitem/PopoverPlacement.h"
#include "Brindlewick/glance/statusitem/StatusIconTheme.h"
#include "Brindlewick/glance/statusitem/StatusNotifierItem.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/style/icons/GlanceIcons.h"
#include "platform/DesktopSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/PlasmaPanelTheme.h"
#include "platform/UserDefaults.h"
#include "platform/WakeObserver.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

const QString appName = QStringLiteral("Brindlewick");

// Separators are the entries with an empty label. Their ids 3 and 6 fill the gaps in MenuEntry, so
// each id in the menu is unique and trigger() matches neither of them.
QList<DBusMenu::Entry> menuEntries()
{
    using Entry = MenuBarController::MenuEntry;
    return {
        {int(Entry::glance), MenuBarController::tr("Show Today"), {}},
        {int(Entry::quickCapture), MenuBarController::tr("Quick Capture"), {}},
        {int(Entry::openMain), MenuBarController::tr("Open Brindlewick"), {}},
        {3, QString(), {}},
        {int(Entry::settings), MenuBarController::tr("Settings…"), {}},
        {int(Entry::checkForUpdates), MenuBarController::tr("Check for Updates…"), {}},
        {6, QString(), {}},
        {int(Entry::quit), MenuBarController::tr("Quit Brindlewick"), {}},
    };
}

// The quick-capture binding for a panel's menu: modifier names, then the
// key as the panel's key names spell it ("Control", "Alt", "space").
QStringList panelShortcut(const QKeySequence& binding)
{
    if (binding.isEmpty())
        return {};
    // Only the first combination of a sequence is passed on. Ctrl+Alt+Space comes out as
    // "Control", "Alt", "space", and Ctrl+K as "Control", "k".
    const QKeyCombination combination = binding[0];
    QStringList names;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        names.append(QStringLiteral("Control"));
    if (modifiers & Qt::AltModifier)
        names.append(QStringLiteral("Alt"));
    if (modifiers & Qt::ShiftModifier)
        names.append(QStringLiteral("Shift"));
    if (modifiers & Qt::MetaModifier)
        names.append(QStringLiteral("Super"));
    QString key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    if (key.size() == 1 || combination.key() == Qt::Key_Space)
        key = key.toLower();
    names.append(key);
    return names;
}

// GNOME's top bar is black in the light scheme too.
bool panelIsAlwaysDark()
{
    // The variable is a colon-separated list, so "ubuntu:GNOME" matches by its second part. A part
    // must equal "GNOME" in full, and an unset variable gives false.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QLatin1String("GNOME"));
}

QImage iconImage(int size, const MenuBarController::Options& options)
{
    // Hosts do not recolour pixmaps: the panel's own ink where it is known,
    // else a light mark for dark panels and a dark one for light.
    const QColor ink = options.panelInk.isValid() ? options.panelInk
        : options.darkPanel                      ? QColor(0xF5, 0xF5, 0xF5)
                                                 : QColor(0x1A, 0x1A, 0x1A);
    return GlanceIcons::pixmap(QStringLiteral("scribble"), size, ink).toImage();
}

} // namespace

// The delegated constructor first builds everything with a dark panel and no ink; the body then
// reads the desktop's colours and redraws. The body cannot come earlier, because applyIcon() needs
// m_item.
MenuBarController::MenuBarController(GlanceShell shell, std::function<QString()> shortcutHint, QObject* parent)
    : MenuBarController(
        [&] {
            Options options;
            options.popover = TrayPopoverController::defaultOptions(shell);
            options.popover.context.shortcutHint = std::move(shortcutHint);
            // Plasma's tray draws an icon found by name in the applications'
            // colours, not its panel's (which the user sets apart): there
            // the mark is drawn in the panel's own colour instead.
            options.exportsIconTheme = !platform::PlasmaPanelTheme::isPlasmaSession();
            return options;
        }(),
        parent)
{
    if (platform::PlasmaPanelTheme::isPlasmaSession()) {
        auto* panel = new platform::PlasmaPanelTheme(this);
        m_options.panelInk = panel->foreground();
        connect(panel, &platform::PlasmaPanelTheme::changed, this, [this, panel] {
            m_options.panelInk = panel->foreground();
            applyIcon();
        });
    }
    platform::DesktopSettings& desktop = platform::DesktopSettings::shared();
    m_options.darkPanel = desktop.prefersDark() || panelIsAlwaysDark();
    connect(&desktop, &platform::DesktopSettings::prefersDarkChanged, this, [this](bool dark) {
        m_options.darkPanel = dark || panelIsAlwaysDark();
        applyIcon();
    });
    applyIcon();
}

// m_shell and m_defaults read m_options, not the moved-from parameter, which works because
// m_options is declared before them.
MenuBarController::MenuBarController(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_shell(m_options.popover.shell)
    , m_defaults(m_options.defaults ? *m_options.defaults : platform::UserDefaults::standard())
{
    // The popover comes first: the item's clicks go to it.
    m_tray = std::make_unique<TrayPopoverController>(m_options.popover);

    m_dbusMenu = new DBusMenu(menuEntries(), this);
    connect(m_dbusMenu, &DBusMenu::triggered, this, &MenuBarController::trigger);
    connect(m_dbusMenu, &DBusMenu::aboutToShow, this, &MenuBarController::updateShortcutHint);
    // A click on the item that opens its menu (GNOME's host) is a click
    // elsewhere for the glance, which the panel's grab kept from it.
    connect(m_dbusMenu, &DBusMenu::aboutToShow, m_tray.get(), &TrayPopoverController::close);
    updateShortcutHint();
    m_item = new StatusNotifierItem(m_options.bus, itemId, m_dbusMenu, this);
    m_item->setTitle(appName);
    m_item->setToolTip(appName, QString());
    applyIcon();
    if (m_options.exportsIconTheme) {
        // With no folder to load from, no name is set and the item stays with the pixmap
        // applyIcon() gave it.
        if (const QString themePath = StatusIconTheme::exportTo(m_options.iconThemeBase); !themePath.isEmpty())
            m_item->setIconName(StatusIconTheme::iconName, themePath);
    }
    connect(m_item, &StatusNotifierItem::activated, this, [this](QPoint point) { handleClick(point); });
    connect(m_item, &StatusNotifierItem::contextMenuRequested, this, [this](QPoint point) { showContextMenu(point); });
    connect(m_item, &StatusNotifierItem::watcherChanged, this, [this](bool present) { useFallback(!present); });

    // Must be set before updateVisibility(), which may create the fallback icon with this text as
    // its tooltip.
    m_accessibleLabel = appName;
    updateVisibility();

    for (const QString& key : {BWShowMenuBarItem, BWShowMeetingCountdown})
        m_defaults.observe(key, this, [this] {
            // Queued, so the work runs later from the event loop instead of inside the defaults'
            // notification, and is dropped if the controller is gone by then. Either key runs both
            // updates; one with nothing new returns early.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    updateVisibility();
                    updateCountdown();
                },
                Qt::QueuedConnection);
        });
    platform::NotificationCenter::defaultCenter().observe(BWSnapshotDidChange, this,
                                                          [this](const QVariant&) { updateCountdown(); });
    platform::WakeObserver* wake = m_options.wake;
    if (!wake) {
        m_ownWake = std::make_unique<platform::WakeObserver>();
        wake = m_ownWake.get();
    }
    connect(wake, &platform::WakeObserver::didWake, this, &MenuBarController::updateCountdown);

    m_countdownTimer.setInterval(countdownInterval);
    m_countdownTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_countdownTimer, &QTimer::timeout, this, &MenuBarController::updateCountdown);
    m_countdownTimer.start();
    // Fills the text now, as the first tick comes only after 30 seconds.
    updateCountdown();
}

MenuBarController::~MenuBarController()
{
    // The fallback icon has no parent, so it is deleted here, while m_contextMenu, which it uses
    // without owning, still exists; members are destroyed only after this body.
    delete m_fallback;
}

bool MenuBarController::menuBarItemEnabled(const platform::UserDefaults& defaults)
{
    // A key that was never stored counts as on.
    if (!defaults.contains(BWShowMenuBarItem))
        return true;
    return defaults.value(BWShowMenuBarItem).toBool();
}

// Redraws the mark in the current colours for the item and, once it exists, the fallback icon.
// Call it after a colour in m_options changes, and not before m_item is made.
void MenuBarController::applyIcon()
{
    QImage large = iconImage(44, m_options);
    m_item->setIcon(iconImage(22, m_options));
    if (m_fallback)
        m_fallback->setIcon(QIcon(QPixmap::fromImage(large)));
}

void MenuBarController::updateVisibility()
{
    const bool enabled = menuBarItemEnabled(m_defaults);
    if (enabled == m_visible)
        return;
    if (!enabled)
        m_tray->close();
    // Stored before useFallback(), which reads it: with the old value a newly enabled item would
    // get no tray icon, and a disabled one would keep it.
    m_visible = enabled;
    m_item->setShown(enabled);
    useFallback(!m_item->hasWatcher());
}

// Shows the plain tray icon only when no watcher runs and the item is enabled. It is made on first
// need and afterwards only shown or hidden, so its menu and connections are set up once.
void MenuBarController::useFallback(bool fallback)
{
    const bool wanted = fallback && m_visible;
    if (wanted && !m_fallback) {
        m_fallback = new QSystemTrayIcon;
        applyIcon();
        m_fallback->setToolTip(m_accessibleLabel);
        m_fallback->setContextMenu(buildContextMenu());
        connect(m_fallback, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                handleClick(std::nullopt);
        });
    }
    if (m_fallback)
        m_fallback->setVisible(wanted);
}

void MenuBarController::updateCountdown()
{
    std::optional<QString> text;
    if (TodayGlance::meetingCountdownEnabled(m_defaults))
        text = TodayGlance::menuBarCountdown(currentSnapshot(), m_options.popover.clock->now());
    const QString shown = text.value_or(QString());
    if (shown == m_countdown)
        return;
    m_countdown = shown;
    if (shown.isEmpty()) {
        m_accessibleLabel = appName;
    } else {
        // "12 min" yields "12" and the plural label, "1 min" the singular one. This relies on the
        // number standing before the first space.
        const QString minutes = shown.section(QLatin1Char(' '), 0, 0);
        m_accessibleLabel = minutes == QLatin1String("1") ? tr("Brindlewick, next meeting in %1 minute").arg(minutes)
                                                          : tr("Brindlewick, next meeting in %1 minutes").arg(minutes);
    }
    m_item->setLabel(shown, labelGuide);
    m_item->setToolTip(appName, shown.isEmpty() ? QString() : m_accessibleLabel);
    if (m_fallback)
        m_fallback->setToolTip(m_accessibleLabel);
}

// Tries the host's point, then the visible fallback icon, then answers none and leaves the choice
// to the caller. Only a real host point updates m_itemPoint; (0, 0) leaves the earlier one in
// place.
std::optional<QPoint> MenuBarController::anchor(std::optional<QPoint> point)
{
    // Some hosts send (0, 0) when they know no point. The host's point is in
    // device pixels; the popover is placed in logical ones.
    if (point && !point->isNull()) {
        QList<ScreenScale> screens;
        for (QScreen* screen : QGuiApplication::screens())
            screens.append({screen->geometry(), screen->devicePixelRatio()});
        m_itemPoint = logicalPoint(*point, screens);
        return m_itemPoint;
    }
    if (m_fallback && m_fallback->isVisible() && m_fallback->geometry().isValid()) {
        const QRect tray = m_fallback->geometry();
        QScreen* screen = QGuiApplication::screenAt(tray.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            return trayAnchor(tray, screen->availableGeometry());
    }
    return std::nullopt;
}

void MenuBarController::handleClick(std::optional<QPoint> point)
{
    if (m_tray->isShown()) {
        m_tray->close();
        return;
    }
    // Both times are on the popover's clock: after a close at 10.0, a click at 10.2 is dropped and
    // one at 10.3 opens the glance. A close time of 0 skips the guard, so a very early first click
    // is not lost.
    const double now = m_tray->uptime();
    // The press that reached the panel closed the popup just now: this click
    // is the same one and must not reopen it.
    if (m_tray->lastCloseTime() > 0 && now - m_tray->lastCloseTime() <= reopenGuard)
        return;
    m_tray->show(anchor(point));
}

// Builds the QMenu once from the D-Bus menu's entries, so both menus offer the same choices under
// the same ids. Later calls get the same menu, which m_contextMenu owns.
QMenu* MenuBarController::buildContextMenu()
{
    if (m_contextMenu)
        return m_contextMenu.get();
    m_contextMenu = std::make_unique<QMenu>();
    for (const DBusMenu::Entry& entry : m_dbusMenu->entries()) {
        if (entry.label.isEmpty()) {
            m_contextMenu->addSeparator();
            continue;
        }
        QAction* action = m_contextMenu->addAction(entry.label);
        action->setData(entry.id);
        action->setShortcutVisibleInContextMenu(true);
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { trigger(id); });
    }
    connect(m_contextMenu.get(), &QMenu::aboutToShow, this, &MenuBarController::updateShortcutHint);
    updateShortcutHint();
    return m_contextMenu.get();
}

// The hint's text must be in Qt's native form, as it is parsed that way. The check for a missing
// hint matters because calling an empty std::function throws.
QKeySequence MenuBarController::captureBinding() const
{
    const auto& hint = m_options.popover.context.shortcutHint;
    return hint ? QKeySequence::fromString(hint(), QKeySequence::NativeText) : QKeySequence();
}

void MenuBarController::updateShortcutHint()
{
    const QKeySequence binding = captureBinding();
    m_dbusMenu->setShortcut(int(MenuEntry::quickCapture), panelShortcut(binding));
    if (!m_contextMenu)
        return;
    for (QAction* action : m_contextMenu->actions()) {
        // Separators carry no data, which reads as 0 and so cannot match quickCapture's 1.
        if (action->data().toInt() == int(MenuEntry::quickCapture))
            action->setShortcut(binding);
    }
}

// The glance is closed first so that it does not stay open beside the menu. popup() returns at
// once, and the choice arrives later through trigger(). Without an anchor the menu opens at the
// pointer.
void MenuBarController::showContextMenu(std::optional<QPoint> point)
{
    m_tray->close();
    QMenu* menu = buildContextMenu();
    menu->popup(anchor(point).value_or(QCursor::pos()));
}

// Ids outside MenuEntry, such as the separators', match no case and do nothing.
void MenuBarController::trigger(int entry)
{
    switch (MenuEntry(entry)) {
    case MenuEntry::glance:
        showGlance();
        break;
    case MenuEntry::quickCapture:
        quickCapture();
        break;
    case MenuEntry::openMain:
        openMain();
        break;
    case MenuEntry::settings:
        openSettings();
        break;
    case MenuEntry::checkForUpdates:
        checkForUpdates();
        break;
    case MenuEntry::quit:
        quit();
        break;
    }
}

// Opens but does not toggle, and skips reopenGuard: showing the D-Bus menu has just closed the
// glance, so a quick choice would otherwise be dropped.
void MenuBarController::showGlance()
{
    if (m_tray->isShown())
        return;
    // A menu entry carries no point: where the host last reported the item,
    // else the top right of the primary screen, where GNOME's top bar holds
    // the status items (the pointer is over the panel's menu, which an X
    // client under Wayland does not see).
    std::optional<QPoint> at = anchor(std::nullopt);
    if (!at)
        at = m_itemPoint;
    if (!at) {
        // On a 1920 by 1080 screen with a 32 px top bar this is (1919, 0), which panelEdge() takes
        // as a click on a top panel, because 0 lies above the free area.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            at = QPoint(screen->availableGeometry().right(), screen->geometry().top());
    }
    m_tray->show(at);
}

void MenuBarController::quickCapture()
{
    m_shell.toggleCapture();
}

void MenuBarController::openMain()
{
    m_shell.showMain(QString());
}

void MenuBarController::openSettings()
{
    m_shell.showSettings();
}

void MenuBarController::checkForUpdates()
{
    m_shell.checkForUpdates();
}

void MenuBarController::quit()
{
    m_shell.quit();
}
