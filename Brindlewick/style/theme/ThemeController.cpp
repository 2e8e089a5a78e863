/*
 * Holds the chosen theme and carries it to the application's palette. setTheme() stores a new
 * choice and calls apply(), which turns the theme into an explicit light or dark appearance, or
 * none for system; installEffectiveAppearance() then resolves that to one flag and installs it.
 * Desktop flips enter at this last step, leaving the theme alone. m_installedDark stays empty
 * until the first apply(), and until then desktop changes are ignored.
 */
#include "Brindlewick/style/theme/ThemeController.h"

#include "Brindlewick/style/palette/BrandColor.h"
#include "Brindlewick/style/theme/ApplicationPalette.h"
#include "platform/DesktopSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

ThemeController& ThemeController::shared()
{
    // Lives as long as the process, as the desktop's settings do.
    static ThemeController* const controller = new ThemeController(platform::UserDefaults::standard(),
                                                                   platform::NotificationCenter::defaultCenter(),
                                                                   &platform::DesktopSettings::shared());
    return *controller;
}

ThemeController::ThemeController(platform::UserDefaults& defaults, platform::NotificationCenter& center,
                                 platform::DesktopSettings* desktop, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_center(center)
    , m_desktop(desktop)
{
    // Only the member is set here; with nothing stored it keeps its default, system.
    if (const std::optional<QString> stored = m_defaults.string(defaultsKey)) {
        // A value that is not one of the names stays stored, unrepaired,
        // until the next successful setTheme.
        m_theme = appThemeFromRawValue(*stored).value_or(AppTheme::system);
    }
    if (m_desktop) {
        connect(m_desktop, &platform::DesktopSettings::prefersDarkChanged, this, [this] {
            // Only once the launch has applied the theme, and only while no
            // explicit appearance is in force.
            if (m_installedDark && !m_appearance)
                installEffectiveAppearance();
        });
    }
}

void ThemeController::setTheme(const QString& rawName)
{
    const std::optional<AppTheme> parsed = appThemeFromRawValue(rawName);
    // Returning early for the current theme avoids a needless write and keeps observers from being
    // told of a change that did not happen.
    if (!parsed || *parsed == m_theme)
        return;
    m_theme = *parsed;
    m_defaults.setValue(defaultsKey, appThemeRawValue(m_theme));
    // The palette is switched before the notification goes out, so observers that resolve colours
    // again find the new look in place. A flip also emits effectiveAppearanceChanged in here,
    // ahead of the notification.
    apply();
    m_center.post(didChangeNotification, QVariant::fromValue(static_cast<QObject*>(this)));
}

void ThemeController::apply()
{
    switch (m_theme) {
    case AppTheme::light:
        m_appearance = Appearance::light;
        break;
    case AppTheme::dark:
    case AppTheme::charcoal:
    case AppTheme::night:
        m_appearance = Appearance::dark;
        break;
    case AppTheme::system:
        // Clearing the override hands the decision to the desktop; a value left from an earlier
        // dark theme would keep the application dark under system.
        m_appearance.reset();
        break;
    }
    installEffectiveAppearance();
}

bool ThemeController::isDark() const
{
    switch (m_theme) {
    case AppTheme::dark:
    case AppTheme::charcoal:
    case AppTheme::night:
        return true;
    case AppTheme::light:
        return false;
    case AppTheme::system:
        // Goes through m_appearance, which apply() has cleared for system, so normally the
        // desktop's preference is the answer.
        return effectiveIsDark();
    }
    Q_UNREACHABLE();
}

QColor ThemeController::backgroundColor() const
{
    switch (m_theme) {
    case AppTheme::light:
        return BrandColor::lightBackground();
    case AppTheme::dark:
        return BrandColor::darkBackground();
    case AppTheme::charcoal:
        return BrandColor::charcoalBackground();
    case AppTheme::night:
        return BrandColor::nightBackground();
    case AppTheme::system:
        return isDark() ? BrandColor::darkBackground() : BrandColor::lightBackground();
    }
    Q_UNREACHABLE();
}

bool ThemeController::effectiveIsDark() const
{
    if (m_appearance)
        return *m_appearance == Appearance::dark;
    return desktopPrefersDark();
}

bool ThemeController::desktopPrefersDark() const
{
    // m_desktop is a QPointer and turns null if the settings object is destroyed, after which the
    // desktop counts as light.
    return m_desktop && m_desktop->prefersDark();
}

void ThemeController::installEffectiveAppearance()
{
    const bool dark = effectiveIsDark();
    ApplicationPalette::install(dark);
    // The first install is no flip, as there is nothing to compare with. Going from dark to night
    // is none either: both resolve to true, so only setTheme's notification reports it.
    const bool flipped = m_installedDark && *m_installedDark != dark;
    // Updated before the signal, so a slot that changes the theme again is compared with the state
    // just installed.
    m_installedDark = dark;
    if (flipped)
        Q_EMIT effectiveAppearanceChanged(dark);
}

QColor themeBackgroundColor()
{
    return ThemeController::shared().backgroundColor();
}
