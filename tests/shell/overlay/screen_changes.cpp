// Counts how often a rectangle of the X server's root changes, read every
// 2 ms from a process of its own (nothing the process under test does to
// its own memory holds it up). Its first line of input is the rectangle:
// x y width height. Prints "ready" after the first read, and the count once
// its input ends.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> read(xcb_connection_t* c, xcb_window_t root, const int (&area)[4])
{
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area[0]), int16_t(area[1]),
                                          uint16_t(area[2]), uint16_t(area[3]), ~0U),
                            nullptr),
        &std::free);
    if (!reply)
        return {};
    const uint8_t* data = xcb_get_image_data(reply.get());
    return {data, data + xcb_get_image_data_length(reply.get())};
}

} // namespace

int main()
{
    int area[4];
    if (std::scanf("%d %d %d %d", &area[0], &area[1], &area[2], &area[3]) != 4)
        return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<uint8_t> last = read(c, root, area);
    std::printf("ready\n");
    std::fflush(stdout);
    int changes = 0;
    for (;;) {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 2) > 0) {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
        std::vector<uint8_t> now = read(c, root, area);
        if (!now.empty() && now != last) {
            ++changes;
            last = std::move(now);
        }
    }
    std::printf("%d\n", changes);
    xcb_disconnect(c);
    return 0;
}
