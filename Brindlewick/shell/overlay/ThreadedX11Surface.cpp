#include "Brindlewick/shell/overlay/ThreadedX11Surface.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

#include <xcb/xcb.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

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

// Whether the parent's pixels are 32 bits of 8-bit red, green and blue in
// the host's byte order: the layout of QImage::Format_RGB32, sent as is.
bool takesRgb32(xcb_connection_t* c, xcb_get_geometry_cookie_t geometryAsked,
                xcb_get_window_attributes_cookie_t attributesAsked, uint8_t* depth)
{
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryAsked, nullptr), &std::free);
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, attributesAsked, nullptr),
                                                        &std::free);
    if (!geometry || !attributes)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool hostIsLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostIsLittle)
        return false;
    bool formatFits = false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == geometry->depth)
            formatFits = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    }
    if (!formatFits)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != attributes->visual)
                    continue;
                *depth = geometry->depth;
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000
                    && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}

} // namespace

struct ThreadedX11Surface::Worker {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_gcontext_t gc = 0;
    uint8_t depth = 24;
    uint32_t maximumRequestBytes = 0;
    std::chrono::nanoseconds interval{16'666'667};

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    Placement placement;
    bool moved = false;
    Painter painter;
    bool repainted = false;
    std::thread thread;

    ~Worker()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // Connects, checks the parent's pixels and maps the window over the
    // widget: round trips, which under load may take a tenth of a second
    // each, so on this thread and not the GUI thread.
    bool connect()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        xcb_prefetch_maximum_request_length(connection);
        return true;
    }

    bool open(const Placement& at)
    {
        xcb_connection_t* c = connection;
        // Everything asked at once, answered in one round trip; the window is
        // mapped only once the parent's pixels are known to fit.
        const auto geometry = xcb_get_geometry(c, at.parent);
        const auto attributes = xcb_get_window_attributes(c, at.parent);
        window = xcb_generate_id(c);
        // No background: until the first frame the parent's pixels stay.
        const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
        const QRect& r = at.native;
        const auto created = xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, at.parent, int16_t(r.x()),
                                                       int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), 0,
                                                       XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                                       XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
        const bool fits = takesRgb32(c, geometry, attributes, &depth);
        Reply<xcb_generic_error_t> error(xcb_request_check(c, created), &std::free);
        if (error)
            window = XCB_WINDOW_NONE;
        if (!fits || error)
            return false; // close() takes the window, never mapped
        maximumRequestBytes = xcb_get_maximum_request_length(c) * 4;
        gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, 0, nullptr);
        xcb_map_window(c, window);
        return true;
    }

    // The window goes with the connection; nothing waits for the server.
    // Where it was, the server has the parent repainted (Expose).
    void close()
    {
        if (!connection)
            return;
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

    // Connects and paints once (the painter's first use is the slowest)
    // while the GUI thread readies the window; then waits for the first
    // place to show the window there.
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
            wake.wait(lock, [this] { return stopping || placement.parent != XCB_WINDOW_NONE; });
            const Placement first = placement;
            moved = false;
            const bool stopped = stopping;
            lock.unlock();
            if (!stopped && open(first))
                draw();
        }
        close();
    }

    void draw()
    {
        // Two frames, painted into in turn and never reallocated while the
        // size stays: no allocation (nor page fault) per frame.
        QImage frames[2];
        int current = 0;
        bool anyShown = false;
        auto next = Clock::now();
        std::unique_lock lock(mutex);
        // The painter is copied only when it changes: its captures are then
        // this thread's alone.
        Painter paint = painter;
        while (!stopping) {
            const Placement target = placement;
            bool force = std::exchange(repainted, false);
            if (force)
                paint = painter;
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
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                force |= (event->response_type & 0x7f) == XCB_EXPOSE;
                std::free(event);
            }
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
            xcb_flush(connection);
            const bool broken = xcb_connection_has_error(connection) != 0;

            next += interval;
            const auto now = Clock::now();
            if (next < now)
                next = now; // a frame was missed: no burst to catch up
            lock.lock();
            if (broken)
                return;
            wake.wait_until(lock, next, [this] { return stopping || moved || repainted; });
        }
    }
};

std::unique_ptr<ThreadedX11Surface> ThreadedX11Surface::start(QWidget* widget, Painter painter)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto worker = std::make_unique<Worker>();
    const qreal rate = widget->screen() ? widget->screen()->refreshRate() : 0;
    if (rate >= 20 && rate <= 500)
        worker->interval = std::chrono::nanoseconds(qint64(1e9 / rate));
    worker->painter = std::move(painter);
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
    {
        std::lock_guard lock(m_worker->mutex);
        // Another native parent cannot be followed; the window stays with
        // the first one.
        const xcb_window_t parent = m_worker->placement.parent;
        if ((parent != XCB_WINDOW_NONE && placement->parent != parent) || *placement == m_worker->placement)
            return;
        m_worker->placement = *placement;
        m_worker->moved = true;
    }
    m_worker->wake.notify_all();
}

void ThreadedX11Surface::setPainter(Painter painter)
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->painter = std::move(painter);
        m_worker->repainted = true;
    }
    m_worker->wake.notify_all();
}
