#pragma once

#include <QString>
#include <optional>

namespace platform {

// Where the deliverables keep their files.
namespace AppPaths {

// The shared container of an app group: a folder named after the group under
// $XDG_DATA_HOME, created user-only on demand. Nothing for a name that is not
// a single plain folder name, or when the folder cannot be made.
std::optional<QString> appGroupContainer(const QString& groupID);

// The user's Application Support folder: $XDG_DATA_HOME.
QString applicationSupport();

// Creates `path` and missing parents; the last folder is made user-only.
// True when the folder exists afterwards.
bool makePrivateFolder(const QString& path);

} // namespace AppPaths
} // namespace platform
