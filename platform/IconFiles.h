#pragma once

#include <QString>

namespace platform {

// Icons written out of the programs' resources as files, for other
// processes to read (a panel, the notification server): they resolve
// whether or not the program is installed.
namespace IconFiles {

// <base>/brindlewick/icons; `base` defaults to the user's runtime folder,
// else the cache folder. A folder of that shape is what Plasma takes as an
// application's icon folder.
QString folder(const QString& base = {});

// Copies `resource` to `relativePath` under folder(base), making missing
// folders and leaving a file with the same contents alone. The file's path,
// empty when it cannot be written.
QString write(const QString& resource, const QString& relativePath, const QString& base = {});

} // namespace IconFiles
} // namespace platform
