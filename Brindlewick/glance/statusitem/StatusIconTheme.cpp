/*
 * Writes the same SVG to the folder's root and to its theme path, and answers the folder only if
 * both writes succeed; a failed first write skips the second.
 */
#include "Brindlewick/glance/statusitem/StatusIconTheme.h"

#include "platform/IconFiles.h"

namespace StatusIconTheme {

QString exportTo(const QString& base)
{
    const QString resource = QStringLiteral(":/statusitem/%1.svg").arg(iconName);
    const QString fileName = iconName + QStringLiteral(".svg");
    if (platform::IconFiles::write(resource, fileName, base).isEmpty()
        || platform::IconFiles::write(resource, QStringLiteral("hicolor/scalable/status/") + fileName, base).isEmpty())
        return {};
    return platform::IconFiles::folder(base);
}

} // namespace StatusIconTheme
