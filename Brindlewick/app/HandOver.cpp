/*
 * Passes this launch's request to a running instance over a Unix socket. handOver works out the
 * socket path and builds the line from the arguments and environment, then deliver connects, sends
 * and reads the answer, and its outcome becomes the result. Without a path or a line nothing is
 * sent, and the launch stays undecided.
 */
#include "Brindlewick/app/HandOver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int AnswerTimeoutMs = 3000;
constexpr std::string_view OwnScheme = "brindlewick:";

// A system call again for as long as a signal interrupts it.
template<typename Call>
auto retryOnInterrupt(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

void setTimeout(int fd, int option, int ms)
{
    // timeval wants whole seconds plus microseconds: 1500 ms becomes 1 s and 500000 us.
    const timeval timeout{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, option, &timeout, sizeof timeout);
}

class Socket {
public:
    Socket()
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool isPrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c <= '~'; });
}

bool startsWithOwnScheme(std::string_view text)
{
    // Letter case is ignored, so "BrindleWick:x" matches. The length is checked first because
    // std::equal reads as many characters as OwnScheme has.
    return text.size() >= OwnScheme.size()
        && std::equal(OwnScheme.begin(), OwnScheme.end(), text.begin(),
                      [](char own, char c) { return own == (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c); });
}

} // namespace

namespace HandOver {

const char* systemVariable(const char* name)
{
    return std::getenv(name);
}

bool isToken(std::string_view text)
{
    return !text.empty() && text.size() <= MaxTokenLength && isPrintableAscii(text);
}

Delivery deliver(const std::string& socketPath, std::string_view line)
{
    sockaddr_un address{};
    // The path must leave room for its terminating zero, which the zeroed address supplies, so a
    // path that would fill sun_path is turned away.
    if (socketPath.size() >= sizeof address.sun_path)
        return Delivery::NoListener;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const Socket socket;
    const int fd = socket.fd();
    if (fd < 0)
        return Delivery::NoListener;
    // A listener whose queue is full keeps a connect waiting up to the send
    // timeout; nobody listening refuses it at once.
    setTimeout(fd, SO_SNDTIMEO, ConnectTimeoutMs);
    if (retryOnInterrupt([&] { return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address); })
        != 0)
        return Delivery::NoListener;
    setTimeout(fd, SO_SNDTIMEO, AnswerTimeoutMs);
    setTimeout(fd, SO_RCVTIMEO, AnswerTimeoutMs);
    for (std::size_t sent = 0; sent < line.size();) {
        // No SIGPIPE from an instance that closed the connection.
        const ssize_t written
            = retryOnInterrupt([&] { return ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL); });
        if (written <= 0)
            return Delivery::Unanswered;
        sent += std::size_t(written);
    }
    const std::string_view expected(Acknowledgement);
    std::string answer;
    while (answer.size() < expected.size()) {
        char bytes[8];
        // Asks only for the bytes still missing, at most the three of the acknowledgement, so the
        // eight-byte buffer is always large enough.
        const ssize_t read = retryOnInterrupt([&] { return ::recv(fd, bytes, expected.size() - answer.size(), 0); });
        // A close before the first byte is a refusal; a close after "o", a timeout or an error
        // leaves the answer short and ends as Unanswered.
        if (read == 0 && answer.empty())
            return Delivery::Refused;
        if (read <= 0)
            break;
        answer.append(bytes, std::size_t(read));
    }
    return answer == expected ? Delivery::Taken : Delivery::Unanswered;
}

std::optional<std::string> requestLine(int argc, char** argv, Environment environment)
{
    std::string line = "reopen";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (startsWithOwnScheme(argument)) {
            // The whole request is left to Qt here, not just this argument. At the limit, 5 bytes
            // of "open ", 3833 of link, a space, 256 of token and the newline make exactly 4096.
            if (!isPrintableAscii(argument) || argument.size() > MaxLinkLength)
                return std::nullopt;
            line = "open " + std::string(argument);
            break;
        }
        if (argument.substr(0, 2) == "--"
            && std::find(DockWords.begin(), DockWords.end(), argument.substr(2)) != DockWords.end()) {
            line = "dock " + std::string(argument.substr(2));
            break;
        }
    }
    const char* token = environment("XDG_ACTIVATION_TOKEN");
    // An empty first variable counts as unset. A non-empty one that fails isToken is dropped
    // without trying the second, and the request still goes, without a token.
    if (!token || !*token)
        token = environment("DESKTOP_STARTUP_ID");
    if (token && isToken(token))
        line += ' ' + std::string(token);
    return line + '\n';
}

std::optional<std::string> socketPath(Environment environment)
{
    const char* runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::nullopt;
    struct stat folder { };
    // The mode must be exactly 0700, with no set-id or sticky bit either. stat follows a symbolic
    // link, so the target is what is judged.
    if (::stat(runtime, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid()
        || (folder.st_mode & 07777) != 0700)
        return std::nullopt;
    std::string path(runtime);
    // Trailing slashes go, so "/run/user/1000/" gives "/run/user/1000/brindlewick.socket"; a bare
    // "/" keeps its one slash and gets no second.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path + (path == "/" ? "" : "/") + "brindlewick.socket";
}

Result handOver(int argc, char** argv)
{
    const std::optional<std::string> path = socketPath();
    const std::optional<std::string> line = requestLine(argc, argv);
    if (!path || !line)
        return Result::Undecided;
    switch (deliver(*path, *line)) {
    case Delivery::Taken:
        return Result::Forwarded;
    case Delivery::Unanswered:
        return Result::Unanswered;
    case Delivery::Refused:
        // The link may be one Qt would pass over for a later argument.
    case Delivery::NoListener:
        break;
    }
    return Result::Undecided;
}

} // namespace HandOver
