#pragma once

#include "Brindlewick/style/theme/AppTheme.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <optional>

namespace platform {
class DesktopSettings;
class NotificationCenter;
class UserDefaults;
} // namespace platform

// Keeps the user's theme for the whole application: restores the stored
// choice ("BWTheme" in the user defaults), sets the application's light or
// dark appearance from it, answers whether the look of the moment is dark,
// and stores a new choice reported by the page, announcing it with the
// in-app notification "BWThemeDidChange" (object: the controller).
//
// With the theme "system" the application follows the desktop's colour
// scheme (see platform::DesktopSettings) by itself: such a flip changes neither the
// theme nor the stored value and posts nothing; it only emits
// effectiveAppearanceChanged, and the application palette changes (widgets
// get QEvent::PaletteChange). Views that follow "system" watch one of those,
// or resolve the theme again when they are shown.
//
// Main thread only.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultsKey = QStringLiteral("BWTheme");
    static inline const QString didChangeNotification = QStringLiteral("BWThemeDidChange");

    // The application's controller, created on first use on the standard
    // defaults, the default notification centre and the session bus's
    // desktop portal; never destroyed. Creation neither writes the defaults
    // nor applies the appearance: the launch calls apply() before it builds
    // the first window.
    static ThemeController& shared();

    // `desktop` (not owned) may be null: the desktop then counts as light.
    ThemeController(platform::UserDefaults& defaults, platform::NotificationCenter& center,
                    platform::DesktopSettings* desktop, QObject* parent = nullptr);

    AppTheme theme() const { return m_theme; }

    // Takes the theme named `rawName` (exact name only). An unknown name or
    // the current theme changes nothing. Otherwise stores the name under
    // "BWTheme", applies the appearance, then posts "BWThemeDidChange".
    void setTheme(const QString& rawName);

    // Sets the application's appearance from the theme: light for light,
    // dark for dark, charcoal and night, the desktop's for system.
    void apply();

    // Whether the look of the moment is dark; for "system" the application's
    // effective appearance decides (the desktop's, unless an explicit
    // appearance is in force).
    bool isDark() const;

    // The window background of the current theme (themeBackgroundColor).
    QColor backgroundColor() const;

Q_SIGNALS:
    // The application's effective appearance flipped between light and dark,
    // through a theme change or, under "system", through the desktop.
    void effectiveAppearanceChanged(bool dark);

private:
    enum class Appearance { light, dark };

    bool effectiveIsDark() const;
    bool desktopPrefersDark() const;
    void installEffectiveAppearance();

    platform::UserDefaults& m_defaults;
    platform::NotificationCenter& m_center;
    QPointer<platform::DesktopSettings> m_desktop;
    AppTheme m_theme = AppTheme::system;
    // The appearance set on the application; nothing while it follows the desktop.
    std::optional<Appearance> m_appearance;
    std::optional<bool> m_installedDark;
};

// The window background of the shared controller's current theme: painted by
// the main window, the web view's under-page area and the launch overlay.
QColor themeBackgroundColor();
