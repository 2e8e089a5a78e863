#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A later launch's request on its way to the running instance, on the C and
// C++ libraries alone: the launcher (Brindlewick/main.cpp) hands the common
// requests over with it before any library of Qt is loaded, and the Qt side
// (InstanceClaim, LaunchRequest) sends and checks lines by the same rules.
namespace HandOver {

// The longest line the running instance reads, newline included.
inline constexpr std::size_t MaxLineLength = 4096;
// The longest activation token taken, in bytes.
inline constexpr std::size_t MaxTokenLength = 256;
// The longest link sent, in bytes: with the longest token its request still
// fits one line.
inline constexpr std::size_t MaxLinkLength = MaxLineLength - (sizeof "open  \n" - 1) - MaxTokenLength;
// The running instance's answer to a request it took.
inline constexpr char Acknowledgement[] = "ok\n";
// The launcher menu's actions as words on the line ("dock <word>") and as
// options ("--<word>").
inline constexpr std::array<std::string_view, 3> DockWords{"quick-capture", "new-task", "open-inbox"};

// An opaque activation token as it may travel: 1 to MaxTokenLength bytes,
// none of them white space, control or beyond ASCII.
bool isToken(std::string_view text);

enum class Delivery {
    Taken, // answered "ok"
    Refused, // closed without a word: the instance did not take the line
    Unanswered, // no answer in time, a broken connection or another answer
    NoListener // nobody listens at the path
};
// Sends `line` to the instance listening at `socketPath` and waits for its
// answer, with the kernel's timeouts (1 s to connect, 3 s to answer).
Delivery deliver(const std::string& socketPath, std::string_view line);

// The variable's value, or null when it is not set.
using Environment = const char* (*)(const char* name);
// The process's own environment (getenv).
const char* systemVariable(const char* name);

// The line this launch sends, when it can be told without Qt: the first
// argument that is a launcher action's option or a link of our scheme in
// printable ASCII (any other link of our scheme leaves it to Qt), else a
// reopen, with the launch's activation token (XDG_ACTIVATION_TOKEN, else
// DESKTOP_STARTUP_ID). The running instance checks the link before it takes
// the line, so a link it would not accept is refused, never followed.
std::optional<std::string> requestLine(int argc, char** argv, Environment environment = systemVariable);

// "$XDG_RUNTIME_DIR/brindlewick.socket" when the runtime folder is set and
// is the user's own and theirs alone, as Qt requires of it; else nothing.
std::optional<std::string> socketPath(Environment environment = systemVariable);

enum class Result {
    Forwarded, // the running instance took the request
    Unanswered, // a running instance did not answer
    Undecided // left to the full launcher: none listens, or a line it would judge differently
};
// Hands this launch's request to a running instance, if one listens and the
// request is one that requestLine can tell.
Result handOver(int argc, char** argv);

} // namespace HandOver
