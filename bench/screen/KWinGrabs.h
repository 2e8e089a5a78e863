#pragma once

#include "screen/DesktopBench.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class GnomeDesktop;
class KWinScreenshot;

// What the benchmarks on the Plasma test desktop share: they time by
// polling KWin's grabs of a small area (ScreenShot2's CaptureArea), whose
// bounds lie about one compositor frame apart. Header and source in bench/
// only.

// Points of a card that appeared between `before` and `shot` at `card`, in a
// band 48 pixels high across it (its middle, else near its top or its bottom,
// wherever the card's own colour shows at four points or more), and the area
// around them that each grab reads.
struct CardArea {
    CardLook look;
    QRect area;
};
// An empty area when the card has no colour of its own.
CardArea bandOfTheCard(const QImage& before, const QImage& shot, QRect card);

// The card's band as KWin's grabs show it, and the card put away by Esc.
class CardGrabs {
public:
    CardGrabs(KWinScreenshot& kwin, GnomeDesktop& desktop, const CardArea& card);

    // One grab of the band; false when KWin gave none. `shows` then says
    // whether it showed the card at every point.
    bool grab();
    bool shows() const { return m_shows; }
    // Presses Esc and waits up to 3 s for a grab without the card. An Esc
    // sent within a frame or two of the card's showing does not always
    // close it: Esc again after 3 s (at most twice), counted in `escAgain`.
    // Whether the card went.
    bool putAwayByEsc();
    int escAgain() const { return m_escAgain; }

    // One timed run: `act` (the input), then grabs until the card shows (20 s
    // at most), then Esc. An empty string, otherwise why the runs cannot go
    // on ("the card shows before" names the input). A run without the card
    // is counted in `missed`, not timed.
    QString timeRun(const std::function<void()>& act, const QString& input);
    // The runs' bounds, and how many showed no card.
    void printRuns() const;
    bool anyRun() const { return !m_lower.empty(); }

private:
    KWinScreenshot& m_kwin;
    GnomeDesktop& m_desktop;
    CardArea m_card;
    bool m_shows = false;
    int m_escAgain = 0;
    std::vector<double> m_lower;
    std::vector<double> m_upper;
    int m_missed = 0;
};

// A bare X window at `geometry` in `colour` (BareX11Window), taken in by KWin
// (`managed`) or override-redirect, mapped `runs` times and timed as our
// cards are: KWin's grabs of a band across it polled from the map request.
// Prints its bounds; an empty string, otherwise why it could not.
QString printBareWindowBounds(KWinScreenshot& kwin, QRect geometry, QColor colour, bool managed, int runs);
