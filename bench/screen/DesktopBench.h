#pragma once

#include "support/PlainWindow.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class DesktopApp;
class GnomeDesktop;

// What the benchmarks from Ctrl+Alt+Space to the capture panel on the real
// test desktops share (bench_shortcut_panel_gnome, bench_shortcut_panel_plasma):
// the application started as its user runs it, a plain Wayland window of the
// benchmark's own (PlainWindow, as the desktop tests have it) that holds the
// keyboard when the key goes down, one press timed by polling the compositor's
// screenshots, the card's look, and the figures. Desktop input and screenshots go through
// GnomeDesktop (tests/support), which drives either test desktop. Header and
// source in bench/ only.

// The application object of a benchmark on a test desktop: a Wayland client
// there, with the number of runs its first argument asks for (10 by default).
class DesktopBenchApplication : public QGuiApplication {
public:
    DesktopBenchApplication(int& argc, char** argv);
    int runs() const { return m_runs; }

private:
    int m_runs;
};

// Prints why the benchmark stopped on the standard error, after its name;
// the exit status it returns (1).
int failed(const QString& why);

// Starts `app` and waits (two minutes at most) until its main window stands
// on the screen: a change against `empty` (outside `ignored`) over 600
// pixels wide, the same in two screenshots in a row. An empty string when it
// did; otherwise why not.
QString startAndAwaitMainWindow(GnomeDesktop& desktop, DesktopApp& app, const QImage& empty,
                                const QRegion& ignored = {});

// Waits (at most `timeoutMs`) until `find`, given a screenshot, answers the
// same box at least `minimumWidth` wide in two screenshots in a row: a status
// item that stands still once the items beside it moved aside. That box, or
// an empty rectangle.
QRect settledBox(GnomeDesktop& desktop, const std::function<QRect(const QImage&)>& find, int minimumWidth,
                 int timeoutMs);

// Shows `window` at `size`; its bounds on the screen once they are at least
// `minimumWidth` wide (within 20 s), otherwise an empty rectangle.
QRect showPlainWindow(GnomeDesktop& desktop, PlainWindow& window, QSize size, int minimumWidth);

// Clicks `window` at `focusAt`; whether it became active within 10 s (and
// answered its own activation, see PlainWindow::awaitActive).
bool focusWindow(GnomeDesktop& desktop, PlainWindow& window, QPoint focusAt);

// A press timed by polling the screen: bounds in milliseconds from the press.
struct PressBounds {
    // Whether a grab showed the panel within 20 s.
    bool shown = false;
    // The start of the last grab that did not show the panel (it came after
    // that) and the end of the first that showed it (it was there by then).
    double notYetShownAt = 0;
    double shownBy = 0;
};

// Calls `act` (the input timed), then `grabShows` (one grab of the screen,
// judged) until it answers true, for 20 s at most.
PressBounds pollAfter(const std::function<void()>& act, const std::function<bool()>& grabShows);

// Presses Ctrl+Alt+Space through the compositor, then polls as pollAfter.
PressBounds pressAndPoll(GnomeDesktop& desktop, const std::function<bool()>& grabShowsPanel);

// One press for the panel, as `pressForThePanel` timed it.
struct PanelShow : PressBounds {
    // Whether the window took the focus; nothing was pressed otherwise.
    bool focused = false;
    // The screen before the press, the first screenshot with the panel, and
    // what changed there: the panel's card.
    QImage before;
    QImage shot;
    QRect card;
};

// Gives `window` the focus at `focusAt`, then presses Ctrl+Alt+Space and
// polls the compositor's screenshots of the whole screen until one shows a
// change against the screen before the press, outside `ignored`, of 600
// pixels wide or more: the capture panel's card.
PanelShow pressForThePanel(GnomeDesktop& desktop, PlainWindow& window, QPoint focusAt, const QRegion& ignored);

// The card's colour and points of the screen that show it once the card is
// there and did not before.
struct CardLook {
    QColor colour;
    QList<QPoint> points;
};

// The card's colour (the most common one among the pixels that changed in
// `card` between `before` and `shot`, give or take a little) and up to
// sixteen points spread over `within` (the card when empty) that show that
// colour in `shot` and did not in `before`.
CardLook lookOfTheCard(const QImage& before, const QImage& shot, QRect card, QRect within = {});

// Whether every point of `look` shows its colour in `shot`, an image of the
// screen whose top left corner is `origin`.
bool showsTheCard(const QImage& shot, const CardLook& look, QPoint origin = {});

// `rect` as "x,y WxH", for a message.
QString rectText(QRect rect);

// The lines of figures: median, p90 and worst of the lower bounds, of the
// upper bounds and of their spread (neither empty, as many of each).
void printPanelBounds(const std::vector<double>& lower, const std::vector<double>& upper);
