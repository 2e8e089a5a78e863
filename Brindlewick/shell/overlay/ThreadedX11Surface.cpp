#include "Brindlewick/shell/overlay/ThreadedX11Surface.h"
#include "Brindlewick/shell/overlay/SurfaceProtocol.h"
#include "Brindlewick/shell/overlay/X11Pixels.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Where the surface goes: its native parent and its rectangle there, in the
// server's pixels.
struct Placement {
    xcb_window_t parent = XCB_WINDOW_NONE;
    QRect native;
    QSizeF logical;
    qreal devicePixelRatio = 1;

    bool operator==(const Placement&) const = default;
};

std::optional<Placement> placementOf(QWidget* widget)
{
    QWidget* host = widget->nativeParentWidget();
    if (!host || widget->width() <= 0 || widget->height() <= 0)
        return std::nullopt;
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint at = widget->mapTo(host, QPoint(0, 0));
    Placement placement;
    placement.parent = xcb_window_t(host->winId());
    placement.native = QRect(qRound(at.x() * ratio), qRound(at.y() * ratio), int(std::ceil(widget->width() * ratio)),
                             int(std::ceil(widget->height() * ratio)));
    placement.logical = QSizeF(widget->size());
    placement.devicePixelRatio = ratio;
    return placement;
}

// Gives the native parent `backgroundPixel` through the application's own
// connection, on which its map follows: filled with it by the server from
// its first exposure, whatever this surface's thread has sent by then. Only
// where every screen's own pixels are RGB32 (the parent's, without asking
// the server).
void fillBeforeMapped(xcb_window_t parent, uint32_t backgroundPixel)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        if (!isRgb32(setup, screen.data->root_visual, screen.data->root_depth))
            return;
    }
    xcb_change_window_attributes(c, parent, XCB_CW_BACK_PIXEL, &backgroundPixel);
    xcb_flush(c);
}

// The surface's program: beside the module or program that holds this code
// (the build tree), else where the module is installed beside it; never a
// path from the environment.
std::string surfaceProgram()
{
    Dl_info info{};
    std::string holder;
    if (::dladdr(reinterpret_cast<void*>(&surfaceProgram), &info) && info.dli_fname
        && std::strstr(info.dli_fname, ".so"))
        holder = info.dli_fname;
    if (holder.empty() || holder.front() != '/') {
        char program[4096];
        const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
        if (length <= 0)
            return {};
        holder.assign(program, size_t(length));
    }
    return holder.substr(0, holder.rfind('/') + 1) + "brindlewick-surface";
}

std::chrono::nanoseconds sinceBoot(ThreadedX11Surface::Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
}

// Writes all of `bytes` to the process, unless `stop` says to give up or
// the process is gone. Waits for room without holding the GUI thread.
bool sendAll(int fd, const std::vector<uint8_t>& bytes, int wakeFd, const std::function<bool()>& stop)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote > 0) {
            sent += size_t(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (stop())
            return false;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd, &count, sizeof count);
        }
    }
    return true;
}

} // namespace

struct ThreadedX11Surface::Worker {
    std::chrono::nanoseconds interval{16'666'667};
    // Written by the GUI thread after it changed what is below: wakes this
    // thread out of its wait.
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    std::mutex mutex;
    bool stopping = false;
    Placement placement;
    Painter painter;
    Timeline timeline;
    uint32_t background = 0;
    // Counts every change of the picture: frames painted for an older one
    // are not sent on.
    uint32_t generation = 0;
    std::thread thread;
    std::function<void()> paintedAhead;

    // The process's environment, the application's as the surface was
    // made: read on the GUI thread, which may change it meanwhile.
    std::vector<std::string> environment;
    // The process and this thread's end of the stream to it.
    pid_t process = -1;
    int stream = -1;

    ~Worker()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake();
        if (thread.joinable())
            thread.join();
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void wake()
    {
        const uint64_t one = 1;
        if (wakeFd >= 0) {
            [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
        }
    }

    // Waits for a wake from the GUI thread, or for the process's end.
    void waitForWake()
    {
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {stream, POLLIN, 0}};
        if (::poll(fds, 2, -1) > 0 && (fds[0].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd, &count, sizeof count);
        }
    }

    bool processEnded()
    {
        pollfd fd = {stream, POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0;
    }

    bool spawn()
    {
        const std::string program = surfaceProgram();
        int ends[2];
        if (program.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        stream = ends[0];
        // Its end becomes its descriptor 3, without close-on-exec.
        int theirs = ends[1];
        if (theirs == SurfaceProtocol::descriptor) {
            theirs = ::fcntl(ends[1], F_DUPFD_CLOEXEC, SurfaceProtocol::descriptor + 1);
            ::close(ends[1]);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, theirs, SurfaceProtocol::descriptor);
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        std::vector<char*> variables;
        for (std::string& variable : environment)
            variables.push_back(variable.data());
        variables.push_back(nullptr);
        const int failed =
            theirs < 0 ? errno
                       : ::posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, variables.data());
        posix_spawn_file_actions_destroy(&actions);
        if (theirs >= 0)
            ::close(theirs);
        if (failed) {
            process = -1;
            qWarning("Brindlewick: cannot start %s: %s", program.c_str(), std::strerror(failed));
            return false;
        }
        return true;
    }

    // Ends the stream and waits for the process, which has sent the
    // window's end when its side closes: as it ends (at once, unless the
    // server holds it up: then at most two seconds, and it is put to an
    // end).
    void end()
    {
        bool closed = false;
        if (stream >= 0) {
            ::shutdown(stream, SHUT_WR);
            const auto until = Clock::now() + std::chrono::seconds(2);
            for (;;) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
                pollfd fd = {stream, POLLIN, 0};
                if (left <= 0 || ::poll(&fd, 1, int(left)) <= 0)
                    break;
                char drained[64];
                if (::read(stream, drained, sizeof drained) <= 0) {
                    closed = true;
                    break;
                }
            }
            ::close(stream);
            stream = -1;
        }
        if (process > 0) {
            if (!closed)
                ::kill(process, SIGKILL);
            ::waitpid(process, nullptr, 0);
            process = -1;
        }
    }

    // Starts the process and paints once (the painter's first use is the
    // slowest) while the GUI thread readies the window; then tells the
    // process every place and paints every animation for it, till the end.
    void run()
    {
        if (spawn()) {
            std::unique_lock lock(mutex);
            Painter paint = painter;
            lock.unlock();
            QImage warmUp(64, 64, QImage::Format_RGB32);
            {
                QPainter painter(&warmUp);
                paint(painter, QSizeF(warmUp.size()), Clock::now());
            }
            serve();
        }
        announcePaintedAhead();
        end();
    }

    void announcePaintedAhead()
    {
        if (auto announce = std::exchange(paintedAhead, {}))
            announce();
    }

    void serve()
    {
        Placement sentPlace;
        uint32_t sentBackground = 0;
        // What the frames sent were painted for.
        uint32_t paintedGeneration = 0;
        QSize paintedSize;
        bool anyPainted = false;
        std::unique_lock lock(mutex);
        while (!stopping) {
            const Placement target = placement;
            const uint32_t wantedBackground = background;
            const uint32_t wantedGeneration = generation;
            const Painter paint = painter;
            const Timeline wantedTimeline = timeline;
            lock.unlock();

            if (target.parent != XCB_WINDOW_NONE) {
                if (target != sentPlace || wantedBackground != sentBackground) {
                    const QRect& r = target.native;
                    const SurfaceProtocol::Place place{uint32_t(target.parent), r.x(),
                                                       r.y(), uint32_t(r.width()),
                                                       uint32_t(r.height()), wantedBackground};
                    if (!send(SurfaceProtocol::message(SurfaceProtocol::Kind::place, place)))
                        return;
                    sentPlace = target;
                    sentBackground = wantedBackground;
                }
                if (!anyPainted || wantedGeneration != paintedGeneration || target.native.size() != paintedSize) {
                    if (!paintFrames(paint, wantedTimeline, target, wantedGeneration))
                        return;
                    if (!changedSince(wantedGeneration, target))
                        announcePaintedAhead();
                    anyPainted = true;
                    paintedGeneration = wantedGeneration;
                    paintedSize = target.native.size();
                    lock.lock();
                    continue; // anything changed meanwhile is taken at once
                }
            }
            if (processEnded())
                return;
            waitForWake();
            lock.lock();
        }
    }

    bool send(const std::vector<uint8_t>& bytes)
    {
        return sendAll(stream, bytes, wakeFd, [this] {
            std::lock_guard lock(mutex);
            return stopping;
        });
    }

    bool changedSince(uint32_t paintedFor, const Placement& at)
    {
        std::lock_guard lock(mutex);
        return stopping || generation != paintedFor || placement.native.size() != at.native.size()
            || placement.devicePixelRatio != at.devicePixelRatio;
    }

    // Paints the animation's frames at the screen's rate and sends each:
    // the one due now and the last, then every eighth, fourth, second and
    // the rest, so that a slow painting (the process forking meanwhile holds
    // this thread too) leaves fewer frames but no long still. Stops early
    // (true) when the picture or the size changed meanwhile; false when the
    // process is gone.
    bool paintFrames(const Painter& paint, const Timeline& frames, const Placement& at, uint32_t paintedFor)
    {
        constexpr qint64 mostFrames = 240;
        std::chrono::nanoseconds step = interval;
        const auto length = std::max(std::chrono::nanoseconds(0), frames.still - frames.from);
        qint64 count = length.count() / step.count() + 2;
        if (count > mostFrames) {
            step = length / (mostFrames - 2);
            count = mostFrames;
        }
        const SurfaceProtocol::Frames animation{paintedFor,
                                                uint32_t(at.native.width()),
                                                uint32_t(at.native.height()),
                                                uint32_t(count),
                                                sinceBoot(frames.from).count(),
                                                step.count()};
        if (!send(SurfaceProtocol::message(SurfaceProtocol::Kind::frames, animation)))
            return false;
        QImage image(at.native.size(), QImage::Format_RGB32);
        image.setDevicePixelRatio(at.devicePixelRatio);
        std::vector<bool> painted(size_t(count), false);
        const auto paintOne = [&](qint64 index) {
            if (painted[size_t(index)])
                return true;
            painted[size_t(index)] = true;
            {
                QPainter painter(&image);
                paint(painter, at.logical, frames.from + index * step);
            }
            const SurfaceProtocol::Frame frame{paintedFor, uint32_t(index)};
            return send(SurfaceProtocol::message(SurfaceProtocol::Kind::frame, frame, image.constBits(),
                                                 size_t(image.sizeInBytes())));
        };
        // The frame due now first (the first, unless the picture changed
        // on the way), then the last, which stays.
        const qint64 dueNow = std::clamp<qint64>((Clock::now() - frames.from) / step, 0, count - 1);
        if (!paintOne(dueNow) || !paintOne(count - 1))
            return false;
        for (const qint64 every : {8, 4, 2, 1}) {
            for (qint64 index = 0; index < count; index += every) {
                if (changedSince(paintedFor, at))
                    return true;
                if (!paintOne(index))
                    return false;
            }
        }
        return true;
    }
};

std::unique_ptr<ThreadedX11Surface> ThreadedX11Surface::start(QWidget* widget, Painter painter, Timeline timeline,
                                                              const QColor& background,
                                                              std::function<void()> paintedAhead)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto worker = std::make_unique<Worker>();
    if (worker->wakeFd < 0)
        return nullptr;
    const qreal rate = widget->screen() ? widget->screen()->refreshRate() : 0;
    if (rate >= 20 && rate <= 500)
        worker->interval = std::chrono::nanoseconds(qint64(1e9 / rate));
    worker->painter = std::move(painter);
    worker->timeline = timeline;
    worker->background = background.rgb() & 0xffffff;
    worker->paintedAhead = std::move(paintedAhead);
    for (char** variable = environ; *variable; ++variable)
        worker->environment.emplace_back(*variable);
    Worker* running = worker.get();
    worker->thread = std::thread([running] { running->run(); });
    return std::unique_ptr<ThreadedX11Surface>(new ThreadedX11Surface(std::move(worker)));
}

ThreadedX11Surface::ThreadedX11Surface(std::unique_ptr<Worker> worker)
    : m_worker(std::move(worker))
{
}

ThreadedX11Surface::~ThreadedX11Surface() = default;

void ThreadedX11Surface::follow(QWidget* widget)
{
    const std::optional<Placement> placement = placementOf(widget);
    if (!placement)
        return;
    std::optional<uint32_t> firstBackground;
    {
        std::lock_guard lock(m_worker->mutex);
        // Another native parent cannot be followed; the window stays with
        // the first one.
        const xcb_window_t parent = m_worker->placement.parent;
        if ((parent != XCB_WINDOW_NONE && placement->parent != parent) || *placement == m_worker->placement)
            return;
        if (parent == XCB_WINDOW_NONE)
            firstBackground = m_worker->background;
        m_worker->placement = *placement;
    }
    // The process's own requests may reach the server only after the
    // parent is mapped, and a background given after that shows at its next
    // exposure only: till its first frame it would show what was under it.
    if (firstBackground)
        fillBeforeMapped(placement->parent, *firstBackground);
    m_worker->wake();
}

void ThreadedX11Surface::setPainter(Painter painter, Timeline timeline, const QColor& background)
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->painter = std::move(painter);
        m_worker->timeline = timeline;
        m_worker->background = background.rgb() & 0xffffff;
        ++m_worker->generation;
    }
    m_worker->wake();
}
