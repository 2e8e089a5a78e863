// The application as the program's launcher (main.cpp) loads it, for any
// launch it could not hand over on its own.
#include "Brindlewick/app/ApplicationMain.h"
#include "Brindlewick/app/InstanceClaim.h"
#include "Brindlewick/app/LaunchRequest.h"
#include "Brindlewick/app/Launcher.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int brindlewickLaunch(int argc, char** argv)
{
    InstanceClaim claim(InstanceClaim::defaultSocketPath());
    switch (claim.handOver(LaunchRequest::fromCommandLine(argc, argv))) {
    case InstanceClaim::Result::Forwarded:
        return 0;
    case InstanceClaim::Result::Unanswered:
        // Never a second instance beside the one that holds the claim.
        qWarning("%s", UnansweredMessage);
        return 1;
    case InstanceClaim::Result::Failed:
    case InstanceClaim::Result::Primary:
        break;
    }
    return runApplication(argc, argv, claim.release());
}
static_assert(std::is_same_v<decltype(&brindlewickLaunch), LaunchEntry>);
