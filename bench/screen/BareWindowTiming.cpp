#include "screen/BareWindowTiming.h"

#include "screen/Figures.h"
#include "screen/ScreenCastWatch.h"

#include <QList>
#include <QPoint>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::vector<double> fail(const char* why)
{
    std::fprintf(stderr, "a bare X window: %s\n", why);
    return {};
}

} // namespace

std::vector<double> timeBareWindow(ScreenCastWatch& cast, QSize size, QColor colour, bool managed, int runs)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return fail("no X server");
    xcb_connection_t* const x = connection.get();
    xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t window = xcb_generate_id(x);
    // The pixel is the colour itself on a 24-bit true-colour screen, as XWayland's is.
    const uint32_t values[] = {colour.rgb() & 0xFFFFFFu, managed ? 0u : 1u};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(screen->width_in_pixels - size.width() - 24),
                      40, uint16_t(size.width()), uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(x, window);
    xcb_flush(x);
    QThread::msleep(1500);
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> placed(
        xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, screen->root, 0, 0), nullptr), free);
    if (!placed)
        return fail("the window manager did not say where it put the window");
    // Points over the window, read in the frame that the unmap brings;
    // those where the screen beneath shows the colour too are left out.
    QList<QPoint> candidates;
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 5; ++column)
            candidates.append(QPoint(placed->dst_x + size.width() * column / 6, placed->dst_y + size.height() * row / 4));
    }
    cast.setPoints(candidates);
    xcb_unmap_window(x, window);
    xcb_flush(x);
    QThread::msleep(500);
    const QList<QColor> beneath = cast.latestColours();
    QList<QPoint> points;
    for (qsizetype i = 0; i < candidates.size() && i < beneath.size(); ++i) {
        const QColor seen = beneath.at(i);
        if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green())
                + std::abs(seen.blue() - colour.blue())
            > 24)
            points.append(candidates.at(i));
    }
    if (points.size() < 4)
        return fail("the screen beneath shows the colour nearly everywhere");
    cast.setPoints(points);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QThread::msleep(300);
        // Where the screen shows the colour there already, nothing can be timed.
        if (!cast.look(colour, true))
            return fail("the screen shows the colour there already");
        const qint64 sent = monotonicNs();
        xcb_map_window(x, window);
        xcb_flush(x);
        const std::optional<CastFrame> shown = cast.waitForAnswer(5000);
        if (!shown)
            return fail("not shown within 5 s");
        times.push_back(double(shown->timeNs() - sent) / 1e6);
        cast.look(colour, false);
        xcb_unmap_window(x, window);
        xcb_flush(x);
        if (!cast.waitForAnswer(5000))
            return fail("still shown 5 s after its unmap");
    }
    xcb_destroy_window(x, window);
    xcb_flush(x);
    return times;
}

bool printBareWindowFigures(ScreenCastWatch& cast, QSize size, QColor colour, int runs)
{
    std::printf("a bare X window of %dx%d, from its map request to the compositor's frame:\n", size.width(),
                size.height());
    for (const bool managed : {true, false}) {
        const std::vector<double> times = timeBareWindow(cast, size, colour, managed, runs);
        if (times.empty())
            return false;
        printFigures(managed ? "taken in by the window manager" : "override-redirect", times);
    }
    return true;
}
