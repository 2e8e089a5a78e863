// Time from a click on the status item in Plasma's tray to the glance's
// pixels in KWin's grabs, on KDE Plasma on Wayland, where the tray calls the
// item's Activate with the click's point and the glance opens over the item.
// The application runs with the fake service as its user runs it; a Wayland
// window of this program holds the focus before each click, the pointer
// rests on the item a moment first; the glance is put away with Esc between
// runs.
// Timed as bench_shortcut_panel_plasma times the panel (bounds from KWin's
// grabs of a band across the card, from the moment the click was sent), and
// so is a bare X window where the card stood, taken in by KWin and
// override-redirect. The first opening finds the card's place and colour in
// screenshots of the whole screen and is not timed. A click after which no
// glance showed within 20 s is counted, not timed. Where reduced motion is
// not set, the glance fades in (150 ms): a run ends when its points show the
// card's full colour.
// Run it on the Plasma test desktop:
//   BW_PLASMA_DRIVER=build/tests/desktop/bw-plasma-driver QTWEBENGINE_DISABLE_SANDBOX=1
//   scripts/lib/with-plasma.sh build/bench/bench_glance_plasma [RUNS]
#include "KWinScreenshot.h"
#include "screen/DesktopBench.h"
#include "screen/Figures.h"
#include "screen/KWinGrabs.h"
#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QDBusConnection>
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
        return failed(QStringLiteral("run it on the Plasma test desktop (scripts/lib/with-plasma.sh)"));
    KWinScreenshot kwin(QDBusConnection::sessionBus());

    // Plasma's tray fills in over its first seconds: the screen that the
    // item is found against is taken once the panel (but its clock) stands
    // still for a second.
    QImage empty = desktop.screenshot();
    waitUntil(
        [&] {
            QThread::msleep(1000);
            const QImage now = desktop.screenshot();
            const bool still = changedWithin(empty, now, plasmaPanel(now).adjusted(0, 0, -180, 0)).isEmpty();
            empty = now;
            return still;
        },
        30000);
    DesktopApp app;
    if (const QString error = startAndAwaitMainWindow(desktop, app, empty, plasmaPanel(empty)); !error.isEmpty())
        return failed(error);
    // The item, once the items beside it moved aside.
    const QRect tray = settledBox(desktop, [&](const QImage& shot) { return newInTray(empty, shot); }, 16, 30000);
    if (tray.isEmpty())
        return failed(QStringLiteral("no status item in the tray"));
    const QPoint item(tray.left() + 11, plasmaPanel(empty).center().y());

    PlainWindow window;
    // Wider than the main window: a strip of it stays in reach when the
    // application's window comes in front.
    const QRect plain = showPlainWindow(desktop, window, QSize(1500, 880), 1480);
    if (plain.isEmpty())
        return failed(QStringLiteral("the plain window did not show"));
    const QPoint focusAt(plain.left() + 20, plain.center().y());
    // The glance stands in the right half, over the item.
    const QRect right(empty.width() / 2, 0, empty.width() / 2, empty.height());

    // The first opening: the card's place and colour from the screenshots.
    if (!focusWindow(desktop, window, focusAt))
        return failed(QStringLiteral("the plain window did not take the focus"));
    const QImage before = desktop.screenshot();
    // A click that came before the tray took the item in opens nothing: it
    // is made again after 5 s, twice at most.
    QImage shot;
    QRect card;
    bool opened = false;
    for (int click = 0; click < 3 && !opened; ++click) {
        desktop.clickAt(item);
        opened = waitUntil(
            [&] {
                return (card = boundsOfNewColour(before, shot = desktop.screenshot(), glanceCard, 4, right)).height()
                    >= 200;
            },
            5000);
    }
    if (!opened)
        return failed(QStringLiteral("the first opening: no glance after three clicks on the item"));
    const CardArea band = bandOfTheCard(before, shot, card);
    if (band.area.isEmpty())
        return failed(QStringLiteral("the card in %1 has no colour of its own").arg(rectText(card)));
    std::printf("the card: %d,%d %dx%d, colour %s; each grab reads %d,%d %dx%d, %d points; the item at %d,%d\n",
                card.x(), card.y(), card.width(), card.height(), qPrintable(band.look.colour.name()), band.area.x(),
                band.area.y(), band.area.width(), band.area.height(), int(band.look.points.size()), item.x(), item.y());
    CardGrabs grabs(kwin, desktop, band);
    if (!grabs.putAwayByEsc())
        return failed(QStringLiteral("the first opening: the glance stayed after Esc"));

    for (int run = 0; run < runs; ++run) {
        if (!focusWindow(desktop, window, focusAt))
            return failed(QStringLiteral("run %1: the plain window did not take the focus").arg(run + 1));
        // The application takes a click on the item within 0.25 s of a
        // closing for the one that closed the glance, and opens nothing:
        // the pointer rests on the item longer than that, as a user's does.
        desktop.moveTo(item);
        QThread::msleep(400);
        if (const QString error = grabs.timeRun([&] { desktop.click(); }, QStringLiteral("click")); !error.isEmpty())
            return failed(QStringLiteral("run %1: ").arg(run + 1) + error);
    }

    std::printf("a click on the status item to the glance on KDE Plasma on Wayland, %d runs, load average %s\n", runs,
                qPrintable(loadAverage()));
    grabs.printRuns();
    if (!grabs.anyRun())
        return failed(QStringLiteral("the glance never showed"));
    std::printf("Esc pressed again after 3 s with the glance still there: %d times\n", grabs.escAgain());
    for (const bool managed : {true, false}) {
        if (const QString error = printBareWindowBounds(kwin, card, band.look.colour, managed, runs); !error.isEmpty())
            return failed(error);
    }
    return 0;
}
