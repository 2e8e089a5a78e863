#include "Brindlewick/shell/overlay/ThreadedX11Surface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Whether pixels of `visual` at `depth` are 32 bits of 8-bit red, green and
// blue in the host's byte order: the layout of QImage::Format_RGB32, sent as
// is, and what a background pixel of that colour is.
bool isRgb32(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth)
{
    const bool hostIsLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostIsLittle)
        return false;
    bool formatFits = false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == depth)
            formatFits = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    }
    if (!formatFits)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000
                        && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}

// Whether the parent's pixels are RGB32 (above), from its geometry and
// attributes asked for beforehand.
bool takesRgb32(xcb_connection_t* c, xcb_get_geometry_cookie_t geometryAsked,
                xcb_get_window_attributes_cookie_t attributesAsked, uint8_t* depth)
{
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryAsked, nullptr), &std::free);
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributesAsked, nullptr),
                                                        &std::free);
    if (!geometry || !attributes || !isRgb32(xcb_get_setup(c), attributes->visual, geometry->depth))
        return false;
    *depth = geometry->depth;
    return true;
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

} // namespace

struct ThreadedX11Surface::Worker {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    // The native parent, given the background while the surface lives.
    xcb_window_t parent = XCB_WINDOW_NONE;
    xcb_gcontext_t gc = 0;
    uint8_t depth = 24;
    uint32_t maximumRequestBytes = 0;
    std::chrono::nanoseconds interval{16'666'667};
    // Written by the GUI thread after it changed what is below: wakes this
    // thread out of its wait for the next frame or the server's events.
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    std::mutex mutex;
    bool stopping = false;
    Placement placement;
    bool moved = false;
    Painter painter;
    uint32_t background = 0;
    bool repainted = false;
    std::thread thread;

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

    // Waits until `deadline`, a wake from the GUI thread or, once connected,
    // something from the server, whichever comes first.
    void waitUntil(std::optional<Clock::time_point> deadline)
    {
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {-1, POLLIN, 0}};
        if (connection)
            fds[1].fd = xcb_get_file_descriptor(connection);
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = int(std::max<qint64>(0, left.count()));
        }
        if (::poll(fds, 2, timeout) > 0 && (fds[0].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wakeFd, &count, sizeof count);
        }
    }

    bool connect()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        xcb_prefetch_maximum_request_length(connection);
        return true;
    }

    // Makes the window over the widget, checks the parent's pixels and maps
    // it: round trips, which under load may take a tenth of a second each,
    // so on this thread and not the GUI thread.
    bool open(const Placement& at, uint32_t backgroundPixel)
    {
        xcb_connection_t* c = connection;
        // Everything asked at once, answered in one round trip; the window is
        // mapped only once the parent's pixels are known to fit.
        const auto geometry = xcb_get_geometry(c, at.parent);
        const auto attributes = xcb_get_window_attributes(c, at.parent);
        window = xcb_generate_id(c);
        // The server fills it with the backdrop when it is exposed, before
        // this thread has painted: when the parent is first mapped, no other
        // colour shows there.
        const uint32_t values[] = {backgroundPixel, XCB_EVENT_MASK_EXPOSURE};
        const QRect& r = at.native;
        const auto created = xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, at.parent, int16_t(r.x()),
                                                       int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), 0,
                                                       XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                                       XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const bool fits = takesRgb32(c, geometry, attributes, &depth);
        Reply<xcb_generic_error_t> error(xcb_request_check(c, created), &std::free);
        if (error)
            window = XCB_WINDOW_NONE;
        if (!fits || error)
            return false; // close() takes the window, never mapped
        maximumRequestBytes = xcb_get_maximum_request_length(c) * 4;
        // Its own program paints the parent only from its first frame on;
        // till then the server fills it with the background too (already so
        // when follow() came before the parent's map).
        xcb_change_window_attributes(c, parent, XCB_CW_BACK_PIXEL, &backgroundPixel);
        gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, 0, nullptr);
        xcb_map_window(c, window);
        xcb_flush(c);
        return true;
    }

    // The window goes with the connection; nothing waits for the server.
    // Where it was, the server has the parent repainted (Expose). The
    // parent's background is none again, as its own program made it.
    void close()
    {
        if (!connection)
            return;
        if (parent != XCB_WINDOW_NONE) {
            const uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_change_window_attributes(connection, parent, XCB_CW_BACK_PIXMAP, &none);
        }
        if (window != XCB_WINDOW_NONE) {
            xcb_destroy_window(connection, window);
            xcb_flush(connection);
        }
        xcb_disconnect(connection);
        connection = nullptr;
    }

    void put(const QImage& image)
    {
        const uint32_t stride = uint32_t(image.bytesPerLine());
        // The request's header is 24 bytes; the server's limit is in words.
        const uint32_t limit = maximumRequestBytes - 24;
        const int rowsPerRequest = std::max(1, int(limit / stride));
        for (int y = 0; y < image.height(); y += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, image.height() - y);
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(image.width()), uint16_t(rows), 0,
                          int16_t(y), 0, depth, stride * uint32_t(rows), image.constScanLine(y));
        }
    }

    // Whether the server exposed the window since last asked: it has then
    // filled it with the background, and a frame must be put at once.
    bool takeExposures(xcb_generic_event_t* (*next)(xcb_connection_t*))
    {
        bool exposed = false;
        while (xcb_generic_event_t* event = next(connection)) {
            exposed |= (event->response_type & 0x7f) == XCB_EXPOSE;
            std::free(event);
        }
        return exposed;
    }

    // Connects and paints once (the painter's first use is the slowest)
    // while the GUI thread readies the window; then waits for the first
    // place to make the window there.
    void run()
    {
        if (connect()) {
            std::unique_lock lock(mutex);
            Painter paint = painter;
            lock.unlock();
            QImage warmUp(64, 64, QImage::Format_RGB32);
            {
                QPainter painter(&warmUp);
                paint(painter, QSizeF(warmUp.size()), Clock::now());
            }
            lock.lock();
            while (!stopping && placement.parent == XCB_WINDOW_NONE) {
                lock.unlock();
                waitUntil(std::nullopt);
                lock.lock();
            }
            const Placement first = placement;
            const uint32_t firstBackground = background;
            moved = false;
            const bool stopped = stopping;
            lock.unlock();
            // Given the background by follow() (or by open() below).
            parent = first.parent;
            if (!stopped && open(first, firstBackground))
                draw();
        }
        close();
    }

    // Frames at the screen's rate from the window's first exposure on (till
    // then it is not viewable, and nothing put would show), and a frame at
    // once whenever it is exposed again.
    void draw()
    {
        // Two frames, painted into in turn and never reallocated while the
        // size stays: no allocation (nor page fault) per frame.
        QImage frames[2];
        int current = 0;
        bool anyShown = false;
        bool viewable = false;
        bool exposed = false;
        auto next = Clock::now();
        std::unique_lock lock(mutex);
        // The painter is copied only when it changes: its captures are then
        // this thread's alone.
        Painter paint = painter;
        uint32_t shownBackground = background;
        while (!stopping) {
            const Placement target = placement;
            bool force = std::exchange(repainted, false);
            if (force)
                paint = painter;
            const uint32_t wantedBackground = background;
            const bool configure = std::exchange(moved, false);
            lock.unlock();

            if (configure) {
                const uint32_t values[] = {uint32_t(target.native.x()), uint32_t(target.native.y()),
                                           uint32_t(target.native.width()), uint32_t(target.native.height())};
                xcb_configure_window(connection, window,
                                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                         | XCB_CONFIG_WINDOW_HEIGHT,
                                     values);
                force = true;
            }
            if (wantedBackground != shownBackground) {
                xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &wantedBackground);
                xcb_change_window_attributes(connection, parent, XCB_CW_BACK_PIXEL, &wantedBackground);
                shownBackground = wantedBackground;
            }
            exposed |= takeExposures(xcb_poll_for_event);
            if (exposed) {
                viewable = true;
                force = true;
                exposed = false;
            }
            if (viewable) {
                QImage& image = frames[current];
                if (image.size() != target.native.size()) {
                    image = QImage(target.native.size(), QImage::Format_RGB32);
                    anyShown = false;
                }
                image.setDevicePixelRatio(target.devicePixelRatio);
                {
                    QPainter painter(&image);
                    paint(painter, target.logical, Clock::now());
                }
                if (force || !anyShown || image != frames[1 - current]) {
                    put(image);
                    current = 1 - current;
                    anyShown = true;
                }
            }
            xcb_flush(connection);
            if (xcb_connection_has_error(connection))
                return;

            // Before the first exposure only the server's events or the GUI
            // thread's changes lead to anything.
            std::optional<Clock::time_point> until;
            if (viewable) {
                next += interval;
                const auto now = Clock::now();
                if (next < now)
                    next = now; // a frame was missed: no burst to catch up
                until = next;
            }
            // Events read in with a reply or while writing are not seen by
            // poll() on the connection.
            exposed = takeExposures(xcb_poll_for_queued_event);
            if (!exposed)
                waitUntil(until);
            if (!viewable)
                next = Clock::now();
            lock.lock();
        }
    }
};

std::unique_ptr<ThreadedX11Surface> ThreadedX11Surface::start(QWidget* widget, Painter painter,
                                                              const QColor& background)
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
    worker->background = background.rgb() & 0xffffff;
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
        m_worker->moved = true;
    }
    // The thread's own requests may reach the server only after the parent
    // is mapped, and a background given after that shows at its next
    // exposure only: till its first frame it would show what was under it.
    if (firstBackground)
        fillBeforeMapped(placement->parent, *firstBackground);
    m_worker->wake();
}

void ThreadedX11Surface::setPainter(Painter painter, const QColor& background)
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->painter = std::move(painter);
        m_worker->background = background.rgb() & 0xffffff;
        m_worker->repainted = true;
    }
    m_worker->wake();
}
