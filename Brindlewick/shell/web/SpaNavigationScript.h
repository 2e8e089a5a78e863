#pragma once

#include <QString>
#include <optional>

// The script that moves the loaded web app to another in-app path without a
// reload: it pushes the path onto the page's history and lets the web app's
// router react to a "popstate" event. Nothing for a path that does not start
// with "/", starts with "//" (another host) or holds a backslash.
std::optional<QString> spaNavigationScript(const QString& path);
