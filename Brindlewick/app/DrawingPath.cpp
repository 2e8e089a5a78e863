/*
 * Looks for a GPU render node and, when there is none, sets software-drawing variables in this
 * process's environment.
 */
#include "Brindlewick/app/DrawingPath.h"

#include <QDir>

namespace DrawingPath {

Kind detect(const QString& deviceDirectory)
{
    // Device nodes are not regular files, so System is needed for them to match.
    const QStringList nodes = QDir(deviceDirectory).entryList({QStringLiteral("renderD*")}, QDir::Files | QDir::System);
    return nodes.isEmpty() ? Kind::Software : Kind::Hardware;
}

void apply(Kind kind)
{
    if (kind == Kind::Hardware)
        return;
    const QByteArray engineFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Whole flags are compared: --disable-gpu-compositing does not count as --disable-gpu.
    if (!engineFlags.split(' ').contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (engineFlags + " --disable-gpu").trimmed());
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

} // namespace DrawingPath
