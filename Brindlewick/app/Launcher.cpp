#include "Brindlewick/app/Launcher.h"

#include "Brindlewick/app/InstanceClaim.h"
#include "Brindlewick/app/LaunchRequest.h"

#include <QByteArray>
#include <QFile>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The module beside the program (the build tree), else where it is
// installed (lib/brindlewick beside bin); never a path from the environment.
QByteArray modulePath()
{
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return {};
    QByteArray folder(program, length);
    folder.truncate(folder.lastIndexOf('/') + 1);
    const QByteArray besides = folder + "brindlewick-app.so";
    if (QFile::exists(QFile::decodeName(besides)))
        return besides;
    return folder + "../lib/brindlewick/brindlewick-app.so";
}

} // namespace

int runLauncher(int argc, char** argv)
{
    InstanceClaim claim(InstanceClaim::defaultSocketPath());
    switch (claim.handOver(LaunchRequest::fromCommandLine(argc, argv))) {
    case InstanceClaim::Result::Forwarded:
        return 0;
    case InstanceClaim::Result::Unanswered:
        // Never a second instance beside the one that holds the claim.
        qWarning("Brindlewick: the running instance did not take this launch's request");
        return 1;
    case InstanceClaim::Result::Failed:
    case InstanceClaim::Result::Primary:
        break;
    }
    const QByteArray path = modulePath();
    void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qWarning("Brindlewick: cannot load the application: %s", ::dlerror());
        return 1;
    }
    const auto run = reinterpret_cast<ApplicationEntry>(::dlsym(module, ApplicationEntryName));
    if (!run) {
        qWarning("Brindlewick: %s has no entry", path.constData());
        return 1;
    }
    // Kept loaded to the end: the application's own cleanup runs at exit.
    return run(argc, argv, claim.release());
}
