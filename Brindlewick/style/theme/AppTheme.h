#pragma once

#include <QString>
#include <array>
#include <optional>

// The user's theme choice, as the web app reports it and the defaults store
// it. Four looks plus "follow the desktop".
enum class AppTheme { light, dark, charcoal, night, system };

// The five themes in their fixed order.
inline constexpr std::array<AppTheme, 5> allAppThemes{AppTheme::light, AppTheme::dark, AppTheme::charcoal,
                                                      AppTheme::night, AppTheme::system};

// The stored and reported text of a theme: its name.
QString appThemeRawValue(AppTheme theme);
// The theme whose name equals `raw` exactly (case-sensitive, no trimming);
// nothing for any other text.
std::optional<AppTheme> appThemeFromRawValue(const QString& raw);
