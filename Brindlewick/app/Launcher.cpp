#include "Brindlewick/app/Launcher.h"

#include "Brindlewick/app/HandOver.h"

#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The module beside the program (the build tree), else where it is
// installed (lib/brindlewick beside bin); never a path from the environment.
std::string modulePath()
{
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return {};
    std::string folder(program, size_t(length));
    folder.erase(folder.rfind('/') + 1);
    const std::string besides = folder + "brindlewick-app.so";
    if (::access(besides.c_str(), F_OK) == 0)
        return besides;
    return folder + "../lib/brindlewick/brindlewick-app.so";
}

} // namespace

int runLauncher(int argc, char** argv)
{
    switch (HandOver::handOver(argc, argv)) {
    case HandOver::Result::Forwarded:
        return 0;
    case HandOver::Result::Unanswered:
        // Never a second instance beside one that holds the claim.
        std::fprintf(stderr, "%s\n", UnansweredMessage);
        return 1;
    case HandOver::Result::Undecided:
        break;
    }
    const std::string path = modulePath();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "Brindlewick: cannot load the application: %s\n", ::dlerror());
        return 1;
    }
    const auto launch = reinterpret_cast<LaunchEntry>(::dlsym(module, LaunchEntryName));
    if (!launch) {
        std::fprintf(stderr, "Brindlewick: %s has no entry\n", path.c_str());
        return 1;
    }
    // Kept loaded to the end: the application's own cleanup runs at exit.
    return launch(argc, argv);
}
