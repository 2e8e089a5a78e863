/*
 * Runs the cycle of one timed press: look for the card, let the caller send the input, record the
 * frame that shows it, then put it away with Esc. The caller must call lookForTheCard() before the
 * input and record() after it, since record() waits for the answer to that look.
 */
#include "screen/CastRuns.h"

#include "screen/Figures.h"
#include "screen/ScreenCastWatch.h"
#include "support/GnomeDesktop.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdio>

CastRuns::CastRuns(ScreenCastWatch& cast, GnomeDesktop& desktop, const CardLook& look, const char* input)
    : m_cast(cast)
    , m_desktop(desktop)
    , m_look(look)
    , m_input(input)
{
    m_cast.setPoints(m_look.points);
}

bool CastRuns::putAwayByEsc()
{
    // The look for the card's absence starts before the key is sent, so a quick frame is not
    // missed.
    m_cast.look(m_look.colour, false);
    m_desktop.pressKeys({XKB_KEY_Escape});
    return m_cast.waitForAnswer(10000).has_value();
}

bool CastRuns::lookForTheCard()
{
    return m_cast.look(m_look.colour, true);
}

QString CastRuns::record(qint64 sentNs)
{
    const std::optional<CastFrame> shown = m_cast.waitForAnswer(20000);
    if (!shown)
        return QStringLiteral("no frame with the card within 20 s; %1 frames came").arg(m_cast.frames());
    m_stamped.push_back(double(shown->timeNs() - sentNs) / 1e6);
    m_arrived.push_back(double(shown->arrivedNs - sentNs) / 1e6);
    // The screenshot is taken once both times are fixed, so its cost doesn't enter them. A run it
    // does not confirm still counts in the figures.
    const bool proof = showsTheCard(m_desktop.screenshot(), m_look);
    m_proven += proof ? 1 : 0;
    std::printf("run %3d  %s to frame %7.2f ms (%s)  arrived %7.2f ms  screenshot %s  (load %s)\n",
                int(m_stamped.size()), m_input, m_stamped.back(),
                shown->stampedNs >= 0 ? "compositor's stamp" : "no stamp, arrival", m_arrived.back(),
                proof ? "shows the card" : "WITHOUT the card", qPrintable(loadAverage()));
    return {};
}

void CastRuns::print() const
{
    printFigures("stamped by the compositor", m_stamped);
    printFigures("arrived here", m_arrived);
    std::printf("a screenshot after the frame showed the card: %d of %d\n", m_proven, int(m_stamped.size()));
}
