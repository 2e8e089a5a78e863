/*
 * Finds the user's data folder and makes private folders: appGroupContainer checks the name, joins
 * it to the base from applicationSupport and passes the path to makePrivateFolder, so a path it
 * returns exists as a folder.
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::AppPaths {

QString applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    // mkpath also succeeds for a folder that already exists, so an older one gets the owner-only
    // mode (0700) requested here too.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(path).isDir();
}

std::optional<QString> appGroupContainer(const QString& groupID)
{
    // The name comes from configuration; it must not reach outside the data folder.
    if (groupID.isEmpty() || groupID == QLatin1String(".") || groupID == QLatin1String("..")
        || groupID.contains(QLatin1Char('/')) || groupID.contains(QChar(0)))
        return std::nullopt;
    const QString base = applicationSupport();
    if (base.isEmpty())
        return std::nullopt;
    const QString path = base + QLatin1Char('/') + groupID;
    if (!makePrivateFolder(path))
        return std::nullopt;
    return path;
}

} // namespace platform::AppPaths
