/*
 * Puts an icon from the program's resources on disk and answers its path, or an empty string on
 * failure. write() gets the root from folder() and replaces the file only when its bytes differ or
 * it cannot be read.
 */
#include "platform/IconFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::IconFiles {

QString folder(const QString& base)
{
    QString root = base;
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("brindlewick/icons"));
}

QString write(const QString& resource, const QString& relativePath, const QString& base)
{
    const QString root = folder(base);
    QFile source(resource);
    if (root.isEmpty() || !source.open(QIODevice::ReadOnly))
        return {};
    const QByteArray contents = source.readAll();
    const QString path = QDir(root).filePath(relativePath);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents)
        return path;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {};
    // QSaveFile fills a temporary file and puts it in place at commit(), so another process
    // reading the icon does not meet a half-written one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        return {};
    return path;
}

} // namespace platform::IconFiles
