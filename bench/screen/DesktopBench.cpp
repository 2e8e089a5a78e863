#include "screen/DesktopBench.h"

#include "screen/Figures.h"
#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

QString startAndAwaitMainWindow(GnomeDesktop& desktop, DesktopApp& app, const QImage& empty, const QRegion& ignored)
{
    if (!app.start())
        return app.errorString();
    if (!settledNewWindow(desktop, empty, 120000, ignored).isValid())
        return QStringLiteral("the main window did not show; the application printed:\n") + app.output();
    return {};
}

QRect showPlainWindow(GnomeDesktop& desktop, PlainWindow& window, QSize size, int minimumWidth)
{
    window.resize(size);
    window.show();
    QRect plain;
    if (!waitUntil([&] { return (plain = boundsOfColour(desktop.screenshot(), plainColour)).width() >= minimumWidth; },
                   20000))
        return {};
    return plain;
}

PanelShow pressForThePanel(GnomeDesktop& desktop, PlainWindow& window, QPoint focusAt, const QRegion& ignored)
{
    PanelShow show;
    desktop.clickAt(focusAt);
    if (!waitUntil([&] { return window.isActive(); }, 10000))
        return show;
    show.focused = true;
    show.before = desktop.screenshot();

    QElapsedTimer clock;
    clock.start();
    desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space});
    double previousStart = 0;
    while (!show.shown && clock.elapsed() < 20000) {
        const double start = double(clock.nsecsElapsed()) / 1e6;
        show.shot = desktop.screenshot();
        show.shown = (show.card = changedArea(show.before, show.shot, ignored)).width() >= 600;
        if (show.shown) {
            show.notYetShownAt = previousStart;
            show.shownBy = double(clock.nsecsElapsed()) / 1e6;
        }
        previousStart = start;
        QCoreApplication::processEvents();
    }
    return show;
}

void printPanelBounds(const std::vector<double>& lower, const std::vector<double>& upper)
{
    printMedianP90Worst("not yet shown at (lower bound)", lower);
    printMedianP90Worst("shown by (upper bound)", upper);
}
