#pragma once

#include <QString>

// How the windows and the web engine draw, chosen before the application
// object exists from what the machine has. Without a GPU, OpenGL would be
// Mesa's software renderer inside our own process (its compiler mapped, a
// thread per core, a slower page): the engine then draws without the GPU and
// Qt Quick with its software backend, and Qt's X11 OpenGL integration is never
// loaded.
namespace DrawingPath {

enum class Kind { Hardware, Software };

// Hardware when the device directory holds a render node (renderD*), which
// every GPU driver the engine can use provides; software otherwise.
Kind detect(const QString& deviceDirectory = QStringLiteral("/dev/dri"));

// Puts the choice into the environment that Qt and the engine read at their
// start. A setting already in the environment is the user's and is kept.
void apply(Kind kind);

} // namespace DrawingPath
