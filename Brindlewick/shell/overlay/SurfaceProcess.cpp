// brindlewick-surface: the window of a ThreadedX11Surface, in a process of
// its own. The application paints an animation's frames ahead and sends
// them here (SurfaceProtocol.h); this process makes the window in the place
// given and puts each frame on it at its moment. Nothing the application's
// process does to its own memory holds it up: while that process forks (the
// web engine starts its helpers so), every thread of it stands still.

#include "Brindlewick/shell/overlay/SurfaceProtocol.h"
#include "Brindlewick/shell/overlay/X11Pixels.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace SurfaceProtocol;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

int64_t now()
{
    timespec at{};
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    return int64_t(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

class Window {
public:
    explicit Window(xcb_connection_t* c)
        : m_c(c)
    {
    }

    bool isOpen() const { return m_window != XCB_WINDOW_NONE; }
    const Place& place() const { return m_place; }

    // Makes the window over the parent's rectangle and maps it, once the
    // parent's pixels are known to fit: it becomes viewable with the parent.
    bool open(const Place& at)
    {
        const auto geometry = xcb_get_geometry(m_c, at.parent);
        const auto attributes = xcb_get_window_attributes(m_c, at.parent);
        m_window = xcb_generate_id(m_c);
        // The server fills it with the backdrop when it is exposed, before
        // a frame is put: when the parent is first mapped, no other colour
        // shows there.
        const uint32_t values[] = {at.background, XCB_EVENT_MASK_EXPOSURE};
        const auto created = xcb_create_window_checked(
            m_c, XCB_COPY_FROM_PARENT, m_window, at.parent, int16_t(at.x), int16_t(at.y), uint16_t(at.width),
            uint16_t(at.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        Reply<xcb_get_geometry_reply_t> parentGeometry(xcb_get_geometry_reply(m_c, geometry, nullptr), &std::free);
        Reply<xcb_get_window_attributes_reply_t> parentAttributes(
            xcb_get_window_attributes_reply(m_c, attributes, nullptr), &std::free);
        Reply<xcb_generic_error_t> error(xcb_request_check(m_c, created), &std::free);
        if (error) {
            m_window = XCB_WINDOW_NONE;
            return false;
        }
        m_parent = at.parent;
        if (!parentGeometry || !parentAttributes
            || !isRgb32(xcb_get_setup(m_c), parentAttributes->visual, parentGeometry->depth))
            return false; // close() takes the window, never mapped
        m_depth = parentGeometry->depth;
        m_maximumRequestBytes = xcb_get_maximum_request_length(m_c) * 4;
        // The parent's own program paints it only from its first frame on;
        // till then the server fills it with the background too.
        xcb_change_window_attributes(m_c, m_parent, XCB_CW_BACK_PIXEL, &at.background);
        m_gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, m_gc, m_window, 0, nullptr);
        xcb_map_window(m_c, m_window);
        m_place = at;
        return true;
    }

    // Follows a new rectangle or background; another parent is not followed.
    // Whether the window's content must be put again.
    bool follow(const Place& at)
    {
        if (at.parent != m_place.parent)
            return false;
        bool moved = false;
        if (at.x != m_place.x || at.y != m_place.y || at.width != m_place.width || at.height != m_place.height) {
            const uint32_t values[] = {uint32_t(at.x), uint32_t(at.y), at.width, at.height};
            xcb_configure_window(m_c, m_window,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                     | XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
            moved = true;
        }
        if (at.background != m_place.background) {
            xcb_change_window_attributes(m_c, m_window, XCB_CW_BACK_PIXEL, &at.background);
            xcb_change_window_attributes(m_c, m_parent, XCB_CW_BACK_PIXEL, &at.background);
        }
        m_place = at;
        return moved;
    }

    void put(const uint8_t* pixels, uint32_t width, uint32_t height)
    {
        const uint32_t stride = width * 4;
        // The request's header is 24 bytes; the server's limit is in words.
        const uint32_t limit = m_maximumRequestBytes - 24;
        const uint32_t rowsPerRequest = std::max(1U, limit / stride);
        for (uint32_t y = 0; y < height; y += rowsPerRequest) {
            const uint32_t rows = std::min(rowsPerRequest, height - y);
            xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, uint16_t(width), uint16_t(rows), 0,
                          int16_t(y), 0, m_depth, stride * rows, pixels + size_t(y) * stride);
        }
    }

    // The window goes; nothing waits for the server. Where it was, the
    // server has the parent repainted (Expose). The parent's background is
    // none again, as its own program made it.
    void close()
    {
        if (m_parent != XCB_WINDOW_NONE) {
            const uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_change_window_attributes(m_c, m_parent, XCB_CW_BACK_PIXMAP, &none);
        }
        if (m_window != XCB_WINDOW_NONE)
            xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_window_t m_parent = XCB_WINDOW_NONE;
    xcb_gcontext_t m_gc = 0;
    uint8_t m_depth = 24;
    uint32_t m_maximumRequestBytes = 0;
    Place m_place{};
};

// The frames of the animation last given, as they come in.
struct Animation {
    Frames frames{};
    // By index; empty till it has come.
    std::vector<std::vector<uint8_t>> received;

    // The frame due at `at`; the last frame stays.
    uint32_t dueAt(int64_t at) const
    {
        if (at <= frames.start || frames.interval <= 0)
            return 0;
        return uint32_t(std::min<int64_t>(frames.count - 1, (at - frames.start) / frames.interval));
    }
    // The latest frame come by the one due at `at`, if any.
    std::optional<uint32_t> shownAt(int64_t at) const
    {
        for (int64_t index = dueAt(at); index >= 0 && size_t(index) < received.size(); --index) {
            if (!received[size_t(index)].empty())
                return uint32_t(index);
        }
        return std::nullopt;
    }
    // When the frame after the one due at `at` is due, if any.
    std::optional<int64_t> nextAfter(int64_t at) const
    {
        const uint32_t due = dueAt(at);
        if (due + 1 >= frames.count)
            return std::nullopt;
        return frames.start + int64_t(due + 1) * frames.interval;
    }
};

// The application's messages, read as they come without ever waiting for
// the rest of one: a sender held up halfway holds nothing up here.
class Inbox {
public:
    explicit Inbox(int fd)
        : m_fd(fd)
    {
    }

    // Reads what has come; false when the stream has ended or failed.
    bool read()
    {
        for (;;) {
            if (m_bytes.size() - m_end < 65536)
                m_bytes.resize(m_end + 262144);
            const ssize_t got = ::read(m_fd, m_bytes.data() + m_end, m_bytes.size() - m_end);
            if (got > 0) {
                m_end += size_t(got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // The next whole message, if it has come: its header and its body.
    // False when the stream is not ours to read (a message too long).
    bool next(std::optional<std::pair<Header, const uint8_t*>>* message)
    {
        message->reset();
        if (m_end - m_begin < sizeof(Header)) {
            compact();
            return true;
        }
        Header header;
        std::memcpy(&header, m_bytes.data() + m_begin, sizeof header);
        if (header.length > sizeof(Frame) + largestFrameBytes)
            return false;
        if (m_end - m_begin < sizeof header + header.length) {
            compact();
            return true;
        }
        *message = std::make_pair(header, m_bytes.data() + m_begin + sizeof header);
        m_begin += sizeof header + header.length;
        return true;
    }

private:
    void compact()
    {
        if (m_begin == 0)
            return;
        std::copy(m_bytes.begin() + ptrdiff_t(m_begin), m_bytes.begin() + ptrdiff_t(m_end), m_bytes.begin());
        m_end -= m_begin;
        m_begin = 0;
    }

    int m_fd;
    std::vector<uint8_t> m_bytes;
    size_t m_begin = 0;
    size_t m_end = 0;
};

bool takeExposures(xcb_connection_t* c, xcb_generic_event_t* (*next)(xcb_connection_t*))
{
    bool exposed = false;
    while (xcb_generic_event_t* event = next(c)) {
        exposed |= (event->response_type & 0x7f) == XCB_EXPOSE;
        std::free(event);
    }
    return exposed;
}

// Takes the application's messages and puts each frame at its moment, from
// the window's first exposure on (till then it is not viewable, and nothing
// put would show), and at once whenever it is exposed again. False when the
// window could not be made.
bool serve(xcb_connection_t* c, Window& window, Inbox& inbox)
{
    Animation animation;
    std::optional<std::pair<uint32_t, uint32_t>> shown; // generation, index
    bool viewable = false;
    bool force = false;
    for (;;) {
        std::optional<std::pair<Header, const uint8_t*>> message;
        while (true) {
            if (!inbox.next(&message))
                return true;
            if (!message)
                break;
            const auto& [header, body] = *message;
            switch (header.kind) {
            case Kind::place:
                if (const auto place = bodyOf<Place>(body, header.length)) {
                    if (!window.isOpen()) {
                        if (!window.open(*place))
                            return false;
                    } else {
                        force |= window.follow(*place);
                    }
                }
                break;
            case Kind::frames:
                if (const auto frames = bodyOf<Frames>(body, header.length);
                    frames && frames->count > 0 && uint64_t(frames->width) * frames->height * 4 <= largestFrameBytes) {
                    animation = Animation{*frames, {}};
                    animation.received.resize(frames->count);
                }
                break;
            case Kind::frame:
                if (const auto frame = bodyOf<Frame>(body, header.length);
                    frame && frame->generation == animation.frames.generation
                    && frame->index < animation.received.size()
                    && header.length - sizeof(Frame) == size_t(animation.frames.width) * animation.frames.height * 4) {
                    const uint8_t* pixels = body + sizeof(Frame);
                    animation.received[frame->index].assign(pixels, pixels + (header.length - sizeof(Frame)));
                }
                break;
            }
        }

        if (takeExposures(c, xcb_poll_for_event)) {
            viewable = true;
            force = true;
        }
        const int64_t at = now();
        const std::optional<uint32_t> index = animation.shownAt(at);
        if (viewable && index && window.place().width == animation.frames.width
            && window.place().height == animation.frames.height) {
            const std::pair<uint32_t, uint32_t> due(animation.frames.generation, *index);
            if (force || shown != due) {
                window.put(animation.received[*index].data(), animation.frames.width, animation.frames.height);
                shown = due;
                force = false;
            }
        }
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return true;

        // Events read in with a reply or while writing are not seen by
        // poll() on the connection.
        if (takeExposures(c, xcb_poll_for_queued_event)) {
            viewable = true;
            force = true;
            continue;
        }
        int timeout = -1;
        if (viewable) {
            if (const auto next = animation.nextAfter(at))
                timeout = int(std::max<int64_t>(0, (*next - now() + 999'999) / 1'000'000));
        }
        pollfd fds[2] = {{descriptor, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
        if (::poll(fds, 2, timeout) > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!inbox.read())
                return true;
        }
    }
}

} // namespace

int main()
{
    if (::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK) < 0)
        return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 1;
    }
    xcb_prefetch_maximum_request_length(c);
    Window window(c);
    Inbox inbox(descriptor);
    const bool served = inbox.read() && serve(c, window, inbox);
    window.close();
    xcb_disconnect(c);
    return served ? 0 : 1;
}
