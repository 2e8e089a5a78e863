/*
 * Times how long the desktop takes to show a plain one-colour X window, by watching chosen screen
 * points in the compositor's cast. A first map and unmap finds where the window lands, and a
 * second finds which points there can tell the window from the screen beneath. Each run then sets
 * the cast looking for the colour, maps the window, waits for the frame, and waits again until the
 * window is gone. The cast holds one set of points, so timing here replaces those of an earlier
 * user.
 */
#include "screen/BareWindowTiming.h"

#include "screen/BareX11Window.h"
#include "screen/Figures.h"
#include "screen/ScreenCastWatch.h"
#include "support/GnomeDesktop.h"

#include <QList>
#include <QPoint>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Reads the clock that the cast's frame times are measured on, so that the two can be subtracted.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The empty list is what callers take as failure, so the reason is printed here.
std::vector<double> fail(const char* why)
{
    std::fprintf(stderr, "a bare X window: %s\n", why);
    return {};
}

} // namespace

std::vector<double> timeBareWindow(ScreenCastWatch& cast, QRect geometry, QColor colour, bool managed, int runs)
{
    const QSize size = geometry.size();
    BareX11Window window(geometry, colour, managed);
    const QRect placed = window.place();
    if (placed.isEmpty())
        return fail(qPrintable(window.errorString()));
    // Points over the window, read in the frame that its unmap brought;
    // those where the screen beneath shows the colour too are left out.
    QList<QPoint> candidates;
    // Fifteen points on a grid that keeps clear of the edges: for a 600x400 window at 100,50 the
    // columns are x = 200 to 600 in steps of 100 and the rows y = 150, 250 and 350.
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 5; ++column)
            candidates.append(QPoint(placed.x() + size.width() * column / 6, placed.y() + size.height() * row / 4));
    }
    cast.setPoints(candidates);
    // The cast gets new frames when the screen changes; the unmap brings one that shows the bare
    // screen at these points.
    window.map();
    QThread::msleep(500);
    window.unmap();
    QThread::msleep(500);
    const QList<QColor> beneath = cast.latestColours();
    QList<QPoint> points;
    for (qsizetype i = 0; i < candidates.size() && i < beneath.size(); ++i) {
        if (!nearColour(beneath.at(i).rgb(), colour))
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
        // The clock is read before the request goes out, so sending it counts towards the time.
        const qint64 sent = monotonicNs();
        window.map();
        const std::optional<CastFrame> shown = cast.waitForAnswer(5000);
        if (!shown)
            return fail("not shown within 5 s");
        times.push_back(double(shown->timeNs() - sent) / 1e6);
        // The cast is told to look for the colour's absence before the unmap, so the frame that
        // brings it can't slip by. Waiting for it also leaves the screen clear for the next run.
        cast.look(colour, false);
        window.unmap();
        if (!cast.waitForAnswer(5000))
            return fail("still shown 5 s after its unmap");
    }
    return times;
}

bool printBareWindowFigures(ScreenCastWatch& cast, QRect geometry, QColor colour, int runs)
{
    std::printf("a bare X window of %dx%d, from its map request to the compositor's frame:\n", geometry.width(),
                geometry.height());
    for (const bool managed : {true, false}) {
        const std::vector<double> times = timeBareWindow(cast, geometry, colour, managed, runs);
        if (times.empty())
            return false;
        printFigures(managed ? "taken in by the window manager" : "override-redirect", times);
    }
    return true;
}
