// The application as the program's launcher (main.cpp) loads it, once this
// launch is the one to run.
#include "Brindlewick/app/ApplicationMain.h"
#include "Brindlewick/app/Launcher.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int brindlewickRunApplication(int argc, char** argv, int claimedLock)
{
    return runApplication(argc, argv, claimedLock);
}
static_assert(std::is_same_v<decltype(&brindlewickRunApplication), ApplicationEntry>);
