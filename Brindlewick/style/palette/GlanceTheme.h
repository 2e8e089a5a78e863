#pragma once

#include <QString>
#include <array>
#include <optional>

class ThemeController;

// The resolved look of the native views (capture panel, glance): the user's
// theme with "system" decided. Owners resolve it (glanceThemeCurrent) when
// they show a panel and after each "BWThemeDidChange", and hand it to views;
// views never resolve it themselves.
enum class GlanceTheme { light, dark, charcoal, night };

inline constexpr std::array<GlanceTheme, 4> allGlanceThemes{GlanceTheme::light, GlanceTheme::dark,
                                                            GlanceTheme::charcoal, GlanceTheme::night};

QString glanceThemeRawValue(GlanceTheme theme);
// The look whose name equals `raw` exactly; nothing for any other text.
std::optional<GlanceTheme> glanceThemeFromRawValue(const QString& raw);

// Whether windows of this look take the dark appearance (all but light).
bool glanceThemeUsesDarkAppearance(GlanceTheme theme);

// The look of the moment: the controller's theme, or for "system" dark or
// light by the application's effective appearance (never charcoal or night).
GlanceTheme glanceThemeCurrent(const ThemeController& controller);
GlanceTheme glanceThemeCurrent();
