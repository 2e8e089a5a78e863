/*
 * Converts looks to and from their names and reduces the user's theme to one of the four looks
 * that can be painted. The four explicit themes map one to one; only AppTheme::system needs the
 * controller's isDark().
 */
#include "Brindlewick/style/palette/GlanceTheme.h"

#include "Brindlewick/style/theme/ThemeController.h"

QString glanceThemeRawValue(GlanceTheme theme)
{
    switch (theme) {
    case GlanceTheme::light:
        return QStringLiteral("light");
    case GlanceTheme::dark:
        return QStringLiteral("dark");
    case GlanceTheme::charcoal:
        return QStringLiteral("charcoal");
    case GlanceTheme::night:
        return QStringLiteral("night");
    }
    Q_UNREACHABLE();
}

std::optional<GlanceTheme> glanceThemeFromRawValue(const QString& raw)
{
    // Searching through glanceThemeRawValue keeps both directions in step, but a new look is found
    // only once it is in allGlanceThemes too.
    for (const GlanceTheme theme : allGlanceThemes) {
        if (glanceThemeRawValue(theme) == raw)
            return theme;
    }
    return std::nullopt;
}

bool glanceThemeUsesDarkAppearance(GlanceTheme theme)
{
    return theme != GlanceTheme::light;
}

GlanceTheme glanceThemeCurrent(const ThemeController& controller)
{
    switch (controller.theme()) {
    case AppTheme::light:
        return GlanceTheme::light;
    case AppTheme::dark:
        return GlanceTheme::dark;
    case AppTheme::charcoal:
        return GlanceTheme::charcoal;
    case AppTheme::night:
        return GlanceTheme::night;
    case AppTheme::system:
        // With system chosen, isDark() follows the effective appearance, so the same theme can
        // give a different look on a later call.
        return controller.isDark() ? GlanceTheme::dark : GlanceTheme::light;
    }
    Q_UNREACHABLE();
}

GlanceTheme glanceThemeCurrent()
{
    return glanceThemeCurrent(ThemeController::shared());
}
