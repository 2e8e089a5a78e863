/*
 * Maps each theme to the text it is stored under and back, with the switch as the single source of
 * the names.
 */
#include "Brindlewick/style/theme/AppTheme.h"

QString appThemeRawValue(AppTheme theme)
{
    switch (theme) {
    case AppTheme::light:
        return QStringLiteral("light");
    case AppTheme::dark:
        return QStringLiteral("dark");
    case AppTheme::charcoal:
        return QStringLiteral("charcoal");
    case AppTheme::night:
        return QStringLiteral("night");
    case AppTheme::system:
        return QStringLiteral("system");
    }
    Q_UNREACHABLE();
}

std::optional<AppTheme> appThemeFromRawValue(const QString& raw)
{
    // Compares against the names written above, so whatever appThemeRawValue returns for a listed
    // theme reads back as that theme.
    for (const AppTheme theme : allAppThemes) {
        if (appThemeRawValue(theme) == raw)
            return theme;
    }
    return std::nullopt;
}
