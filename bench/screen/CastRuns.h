#pragma once

#include "screen/DesktopBench.h"

#include <QString>

#include <vector>

class GnomeDesktop;
class ScreenCastWatch;

// The timed runs of a benchmark on the GNOME test desktop: each from the
// moment the driver sent the user's input (CLOCK_MONOTONIC) to the first
// frame of the compositor's screen cast in which every point of the card's
// look shows its colour, by the compositor's stamp on the frame, else its
// arrival; both are kept. A screenshot after each run checks that the card
// is there. Header and source in bench/ only.
class CastRuns {
public:
    // `input` names what was sent in the printed lines ("key", "click").
    CastRuns(ScreenCastWatch& cast, GnomeDesktop& desktop, const CardLook& look, const char* input);

    // Presses Esc, which puts the card away; whether a frame without it came
    // within 10 s.
    bool putAwayByEsc();
    // Before the input: false when the card shows already.
    bool lookForTheCard();
    // Waits (20 s at most) for the frame with the card after the input sent
    // at `sentNs`, then records the run and prints its line. An empty string,
    // otherwise why it failed.
    QString record(qint64 sentNs);
    // The figures of the runs so far: median, p90, p99, worst and the runs
    // over a frame, by the stamps and by the arrivals, and how many
    // screenshots showed the card.
    void print() const;

private:
    ScreenCastWatch& m_cast;
    GnomeDesktop& m_desktop;
    CardLook m_look;
    const char* m_input;
    std::vector<double> m_stamped;
    std::vector<double> m_arrived;
    int m_proven = 0;
};
