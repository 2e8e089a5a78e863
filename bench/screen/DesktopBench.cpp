/*
 * Holds the steps the desktop benchmarks share: start the application, show and focus a plain
 * window, send the keys, and find the card in screenshots. The first press compares each
 * screenshot with one taken just before it, and the changed area becomes the card. From those two
 * images comes a look, a colour and up to 16 points, that later checks can test quickly. Times
 * from polling are bounds in milliseconds, counted from just before the input is sent.
 */
#include "screen/DesktopBench.h"

#include "screen/Figures.h"
#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

// The comma expression sets the platform before the base class is constructed, which is when Qt
// reads it. With no argument there are 10 runs; "0" or a text that is no number gives 1.
DesktopBenchApplication::DesktopBenchApplication(int& argc, char** argv)
    : QGuiApplication((qputenv("QT_QPA_PLATFORM", "wayland"), argc), argv)
    , m_runs(argc > 1 ? std::max(1, std::atoi(argv[1])) : 10)
{
}

int failed(const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(why));
    return 1;
}

QString startAndAwaitMainWindow(GnomeDesktop& desktop, DesktopApp& app, const QImage& empty, const QRegion& ignored)
{
    if (!app.start())
        return app.errorString();
    if (!settledNewWindow(desktop, empty, 120000, ignored).isValid())
        return QStringLiteral("the main window did not show; the application printed:\n") + app.output();
    return {};
}

QRect settledBox(GnomeDesktop& desktop, const std::function<QRect(const QImage&)>& find, int minimumWidth,
                 int timeoutMs)
{
    QRect box;
    QRect previous;
    const bool settled = waitUntil(
        [&] {
            // The last box moves to `previous` as the new one is stored, so the wait ends at two
            // equal finds in a row. The minimum width keeps a box that is still too small from
            // passing as settled.
            previous = std::exchange(box, find(desktop.screenshot()));
            return box.width() >= minimumWidth && box == previous;
        },
        timeoutMs);
    return settled ? box : QRect();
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

bool focusWindow(GnomeDesktop& desktop, PlainWindow& window, QPoint focusAt)
{
    desktop.clickAt(focusAt);
    return window.awaitActive();
}

// The clock starts before the input, so the time to send it is included. If grabs start at 5, 45
// and 85 ms and the third shows the panel and ends at 120, the bounds are 45 and 120. When the
// first grab shows it already, the lower bound is 0. After 20 s without it, `shown` stays false.
PressBounds pollAfter(const std::function<void()>& act, const std::function<bool()>& grabShows)
{
    PressBounds bounds;
    QElapsedTimer clock;
    clock.start();
    act();
    double previousStart = 0;
    while (!bounds.shown && clock.elapsed() < 20000) {
        const double start = double(clock.nsecsElapsed()) / 1e6;
        bounds.shown = grabShows();
        if (bounds.shown) {
            bounds.notYetShownAt = previousStart;
            bounds.shownBy = double(clock.nsecsElapsed()) / 1e6;
        }
        previousStart = start;
        // Keeps this program's own window answering the compositor between grabs.
        QCoreApplication::processEvents();
    }
    return bounds;
}

PressBounds pressAndPoll(GnomeDesktop& desktop, const std::function<bool()>& grabShowsPanel)
{
    return pollAfter([&] { desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space}); }, grabShowsPanel);
}

PanelShow pressForThePanel(GnomeDesktop& desktop, PlainWindow& window, QPoint focusAt, const QRegion& ignored)
{
    PanelShow show;
    if (!(show.focused = focusWindow(desktop, window, focusAt)))
        return show;
    show.before = desktop.screenshot();
    // Only the base part of `show` is assigned, so the screenshot and card that the lambda stored
    // there stay: they belong to the last grab, the one that showed the panel.
    static_cast<PressBounds&>(show) = pressAndPoll(desktop, [&] {
        show.shot = desktop.screenshot();
        // Changes narrower than 600 pixels don't count as the panel.
        return (show.card = changedArea(show.before, show.shot, ignored)).width() >= 600;
    });
    return show;
}

// Takes the most frequent colour among the changed pixels as the card's, then picks points that
// have it. The look comes back without points when nothing changed or no grid point fits.
CardLook lookOfTheCard(const QImage& before, const QImage& shot, QRect card, QRect within)
{
    const QImage was = before.convertToFormat(QImage::Format_RGB32);
    const QImage now = shot.convertToFormat(QImage::Format_RGB32);
    // Clipping to both images keeps every pixel read below inside them.
    card = card.intersected(now.rect()).intersected(was.rect());
    within = within.isEmpty() ? card : within.intersected(card);
    // A light card over a white page differs by little.
    const auto changed = [&](int x, int y) { return !nearColour(was.pixel(x, y), QColor::fromRgb(now.pixel(x, y)), 6); };
    struct Bin {
        int count = 0;
        int red = 0, green = 0, blue = 0;
    };
    QHash<int, Bin> bins;
    for (int y = card.top(); y <= card.bottom(); y += 2) {
        for (int x = card.left(); x <= card.right(); x += 2) {
            if (!changed(x, y))
                continue;
            const QRgb pixel = now.pixel(x, y);
            // Five bits of each channel make the key, so near shades share a bin: 200, 100, 50
            // becomes 25, 12, 6 and the key 25990. The sums keep the full values for the mean.
            Bin& bin = bins[(qRed(pixel) >> 3) << 10 | (qGreen(pixel) >> 3) << 5 | qBlue(pixel) >> 3];
            ++bin.count;
            bin.red += qRed(pixel), bin.green += qGreen(pixel), bin.blue += qBlue(pixel);
        }
    }
    CardLook look;
    Bin most;
    for (const Bin& bin : std::as_const(bins)) {
        if (bin.count > most.count)
            most = bin;
    }
    if (most.count == 0)
        return look;
    look.colour = QColor(most.red / most.count, most.green / most.count, most.blue / most.count);
    QList<QPoint> candidates;
    for (int y = within.top() + 4; y <= within.bottom() - 4; y += 8) {
        for (int x = within.left() + 4; x <= within.right() - 4; x += 8) {
            // A point must also have changed, since one that had this colour before the press
            // could not tell whether the card is there.
            if (changed(x, y) && nearColour(now.pixel(x, y), look.colour, 4))
                candidates.append(QPoint(x, y));
        }
    }
    // Spreads the points over the candidates instead of taking the first ones: 40 candidates give
    // a step of 2, and the limit stops at 16 points.
    const qsizetype step = std::max<qsizetype>(1, candidates.size() / 16);
    for (qsizetype i = 0; i < candidates.size() && look.points.size() < 16; i += step)
        look.points.append(candidates.at(i));
    return look;
}

// `origin` is the screen position of the image's top left corner, for grabs of a part of the
// screen: with origin 100,200 the point 130,250 is read at 30,50. A point outside the image counts
// as not shown. A look without points gives true, so callers must check for that first.
bool showsTheCard(const QImage& shot, const CardLook& look, QPoint origin)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    return std::all_of(look.points.cbegin(), look.points.cend(), [&](QPoint point) {
        point -= origin;
        return image.rect().contains(point) && nearColour(image.pixel(point), look.colour);
    });
}

QString rectText(QRect rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

void printPanelBounds(const std::vector<double>& lower, const std::vector<double>& upper)
{
    std::vector<double> spread;
    // Bounds are paired by index, so both lists must hold the same runs in the same order.
    for (size_t i = 0; i < lower.size() && i < upper.size(); ++i)
        spread.push_back(upper[i] - lower[i]);
    printMedianP90Worst("not yet shown at (lower bound)", lower);
    printMedianP90Worst("shown by (upper bound)", upper);
    printMedianP90Worst("spread (upper - lower)", spread);
}
