// Time from the click on "Show Today" in the status item's menu to the
// glance's pixels on the screen, on GNOME on Wayland, where the desktop's
// host (the AppIndicator extension) opens the item's menu on a click and its
// entry takes the click when the button goes up. The application runs with
// the fake service as its user runs it; a Wayland window of this program
// holds the focus before each opening; the glance is put away with Esc
// between runs.
// The compositor's own frames of the monitor (the driver's screen cast, taken
// here over PipeWire) time the runs: from the moment the driver sent the
// button up (CLOCK_MONOTONIC) to the first frame whose points on the card all
// show the card's colour, by the compositor's stamp on the frame, else its
// arrival here; both are printed. The first opening finds the card's place
// and colour in the shell's screenshots and is not timed. After every timed
// run one screenshot checks that the card is there. Prints every run, then
// median, p90, p99, worst and how many runs missed one 60 Hz frame, with the
// load average.
// For comparison, the same figures for a bare X window of the card's size
// that this program maps on the desktop's X server (XWayland) and whose
// pixels the X server fills itself (a background colour, no drawing by any
// client): once as a window the window manager takes in, as the glance is,
// once as one it leaves alone (override-redirect). From the map request sent
// to the compositor's frame that shows it.
// Run it on the GNOME test desktop:
//   scripts/lib/with-gnome.sh build/bench/bench_glance_gnome [RUNS]
#include "screen/BareWindowTiming.h"
#include "screen/CastRuns.h"
#include "screen/DesktopBench.h"
#include "screen/Figures.h"
#include "screen/ScreenCastWatch.h"
#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QThread>


#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    DesktopBenchApplication application(argc, argv);
    const int runs = application.runs();
    GnomeDesktop desktop;
    if (!desktop.isAvailable())
        return failed(QStringLiteral("run it on the GNOME test desktop (scripts/lib/with-gnome.sh)"));

    const QImage empty = desktop.screenshot();
    DesktopApp app;
    if (const QString error = startAndAwaitMainWindow(desktop, app, empty); !error.isEmpty())
        return failed(error);
    // The item, once it stands still: its countdown comes after the icon.
    const QRect item = settledBox(desktop, [&](const QImage& shot) { return newInTopBar(empty, shot); }, 12, 20000);
    if (item.isEmpty())
        return failed(QStringLiteral("no status item in the top bar"));

    PlainWindow window;
    const QRect plain = showPlainWindow(desktop, window, QSize(360, 240), 350);
    if (plain.isEmpty())
        return failed(QStringLiteral("the plain window did not show"));
    // The menu and the glance stand in the right strip under the item; what
    // changes left of it (the window's frame as it loses the keyboard) does
    // not count.
    const QRect right(empty.width() - 500, 0, 500, empty.height());
    const QRegion left = QRegion(empty.rect()) - QRegion(right);

    const std::optional<quint32> node = desktop.screenCastNode();
    if (!node)
        return failed(QStringLiteral("the driver named no screen cast: ") + desktop.errorString());
    ScreenCastWatch cast(*node);
    if (!cast.waitForFrames(10000))
        return failed(cast.errorString());

    // Opens the item's menu from the window's focus; where its first entry
    // is, or nothing.
    QImage before;
    const auto openMenu = [&]() -> std::optional<QPoint> {
        if (!focusWindow(desktop, window, plain.center()))
            return std::nullopt;
        before = desktop.screenshot();
        // A click that opened nothing (the shell busy) is made once more.
        QRect menu;
        const auto opened = [&] {
            desktop.clickAt(item.center());
            return waitUntil([&] { return (menu = changedArea(before, desktop.screenshot(), left)).width() >= 120; },
                             5000);
        };
        if (!opened() && !opened())
            return std::nullopt;
        // Its first entry, just under the menu's top edge; the pointer
        // rests on it a moment, as a user's does, before the click.
        const QPoint entry(menu.center().x(), menu.top() + 22);
        desktop.moveTo(entry);
        QThread::msleep(150);
        return entry;
    };

    // The first opening: the card's place and colour from the screenshots.
    if (!openMenu())
        return failed(QStringLiteral("the item's menu did not open"));
    desktop.click();
    QImage shot;
    QRect card;
    if (!waitUntil(
            [&] { return (card = boundsOfNewColour(before, shot = desktop.screenshot(), glanceCard, 4, right)).height() >= 200; },
            20000))
        return failed(QStringLiteral("the first opening: no glance within 20 s"));
    const CardLook look = lookOfTheCard(before, shot, card);
    if (look.points.size() < 4)
        return failed(QStringLiteral("the card in %1 has no colour of its own").arg(rectText(card)));
    CastRuns timed(cast, desktop, look, "click");
    std::printf("the card: %d,%d %dx%d, colour %s, read at %d points in every frame; the item at %d,%d\n", card.x(),
                card.y(), card.width(), card.height(), qPrintable(look.colour.name()), int(look.points.size()),
                item.center().x(), item.center().y());
    if (!timed.putAwayByEsc())
        return failed(QStringLiteral("the first opening: the glance stayed after Esc"));

    for (int run = 0; run < runs; ++run) {
        if (!openMenu())
            return failed(QStringLiteral("run %1: the item's menu did not open").arg(run + 1));
        if (!timed.lookForTheCard())
            return failed(QStringLiteral("run %1: the card shows before the click").arg(run + 1));
        const qint64 sent = desktop.clickTimed();
        if (sent < 0)
            return failed(QStringLiteral("the driver did not click: ") + desktop.errorString());
        if (const QString error = timed.record(sent); !error.isEmpty())
            return failed(QStringLiteral("run %1: ").arg(run + 1) + error);
        if (!timed.putAwayByEsc())
            return failed(QStringLiteral("run %1: the glance stayed after Esc").arg(run + 1));
    }

    std::printf("\"Show Today\" in the item's menu to the glance on GNOME on Wayland, load average %s\n",
                qPrintable(loadAverage()));
    timed.print();

    if (!printBareWindowFigures(cast, card, look.colour, runs))
        return failed(QStringLiteral("the bare window did not show"));
    return 0;
}
