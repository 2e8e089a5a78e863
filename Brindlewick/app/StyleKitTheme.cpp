/*
 * Forwards each theme call to ThemeController::shared() and keeps no theme state here, so there is
 * nothing to hold in step with it.
 */
#include "Brindlewick/app/StyleKitTheme.h"

#include "Brindlewick/style/theme/ThemeController.h"

void StyleKitTheme::apply()
{
    ThemeController::shared().apply();
}

void StyleKitTheme::setTheme(const QString& name)
{
    ThemeController::shared().setTheme(name);
}

bool StyleKitTheme::isDark() const
{
    return ThemeController::shared().isDark();
}

QColor StyleKitTheme::backgroundColor() const
{
    return ThemeController::shared().backgroundColor();
}
