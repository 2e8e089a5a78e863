/*
 * Times how soon a card or a bare X window appears by grabbing a small band of the screen again
 * and again. bandOfTheCard picks the points to judge and the area to grab; CardGrabs then repeats
 * a cycle of checking that the card is absent, sending the input, polling and closing with Esc.
 * printBareWindowBounds runs the same kind of cycle with map and unmap, so that both kinds of
 * figures come from pollAfter.
 */
#include "screen/KWinGrabs.h"

#include "KWinScreenshot.h"
#include "screen/BareX11Window.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

CardArea bandOfTheCard(const QImage& before, const QImage& shot, QRect card)
{
    // The first band with four usable points wins, so the order is the preference: middle, top,
    // bottom.
    for (const int top : {card.center().y() - 24, card.top() + 8, card.bottom() - 56}) {
        CardArea found;
        found.look = lookOfTheCard(before, shot, card, QRect(card.left(), top, card.width(), 48));
        if (found.look.points.size() < 4)
            continue;
        for (const QPoint& point : std::as_const(found.look.points))
            found.area |= QRect(point, QSize(1, 1));
        found.area.adjust(-4, -4, 4, 4);
        return found;
    }
    return {};
}

CardGrabs::CardGrabs(KWinScreenshot& kwin, GnomeDesktop& desktop, const CardArea& card)
    : m_kwin(kwin)
    , m_desktop(desktop)
    , m_card(card)
{
}

bool CardGrabs::grab()
{
    const QImage shot = m_kwin.captureArea(m_card.area);
    // The points are in screen coordinates, so the grab's top left corner goes along as the
    // origin.
    m_shows = showsTheCard(shot, m_card.look, m_card.area.topLeft());
    return !shot.isNull();
}

bool CardGrabs::putAwayByEsc()
{
    for (int press = 0; press < 3; ++press) {
        m_escAgain += press > 0 ? 1 : 0;
        m_desktop.pressKeys({XKB_KEY_Escape});
        // A grab that failed says nothing about the card, so only a successful one can end the
        // wait.
        if (waitUntil([&] { return grab() && !m_shows; }, 3000))
            return true;
    }
    return false;
}

QString CardGrabs::timeRun(const std::function<void()>& act, const QString& input)
{
    // A card still on the screen would end the polling at once and give a time far too short, so
    // its absence is checked before the input.
    if (!grab())
        return m_kwin.error();
    if (m_shows)
        return QStringLiteral("the card shows before the ") + input;
    const PressBounds shown = pollAfter(act, [&] { return grab() && m_shows; });
    if (!shown.shown) {
        // Counted, and the next run starts from the window again.
        ++m_missed;
        return {};
    }
    // Both bounds of a run are stored together, which keeps the lists equally long as
    // printPanelBounds needs. A card that then resists Esc still leaves its time behind.
    m_lower.push_back(shown.notYetShownAt);
    m_upper.push_back(shown.shownBy);
    if (!putAwayByEsc())
        return QStringLiteral("the card stayed after Esc");
    return {};
}

void CardGrabs::printRuns() const
{
    std::printf("no card within 20 s in %d of them\n", m_missed);
    if (!m_lower.empty())
        printPanelBounds(m_lower, m_upper);
}

QString printBareWindowBounds(KWinScreenshot& kwin, QRect geometry, QColor colour, bool managed, int runs)
{
    BareX11Window window(geometry, colour, managed);
    const QRect placed = window.place();
    if (placed.isEmpty())
        return window.errorString();
    // Points along a band across its middle where the screen beneath does
    // not show the colour, once what stood there before is gone.
    const QRect area(placed.left(), placed.center().y() - 4, placed.width(), 8);
    CardLook look;
    look.colour = colour;
    const auto readBeneath = [&] {
        const QImage beneath = kwin.captureArea(area).convertToFormat(QImage::Format_RGB32);
        look.points.clear();
        // Row 4 is the middle of the 8 rows grabbed. A width of 400 gives x = 8, 24, up to 376, so
        // at most 24 points; four points need a width of 65 or more.
        for (int x = 8; x < area.width() - 8 && !beneath.isNull(); x += 16) {
            if (!nearColour(beneath.pixel(x, 4), colour))
                look.points.append(area.topLeft() + QPoint(x, 4));
        }
        return look.points.size() >= 4;
    };
    if (!waitUntil(readBeneath, 5000))
        return QStringLiteral("the screen beneath the bare window shows its colour %1").arg(kwin.error());
    // Whether a grab shows the window at every point, or at none.
    bool shows = false;
    // A window drawn at some of the points is neither shown nor gone, so one flag could not serve
    // both waits.
    bool gone = false;
    const auto grab = [&] {
        const QImage shot = kwin.captureArea(area).convertToFormat(QImage::Format_RGB32);
        shows = showsTheCard(shot, look, area.topLeft());
        gone = !shot.isNull() && std::none_of(look.points.cbegin(), look.points.cend(), [&](QPoint point) {
            return nearColour(shot.pixel(point - area.topLeft()), colour);
        });
        return !shot.isNull();
    };
    std::vector<double> lower;
    std::vector<double> upper;
    for (int run = 0; run < runs; ++run) {
        const PressBounds bounds = pollAfter([&] { window.map(); }, [&] { return grab() && shows; });
        if (!bounds.shown)
            return QStringLiteral("the bare window did not show within 20 s");
        lower.push_back(bounds.notYetShownAt);
        upper.push_back(bounds.shownBy);
        window.unmap();
        // The next run may start only from a screen without the window, or its first grab would
        // show the old one.
        if (!waitUntil([&] { return grab() && gone; }, 5000))
            return QStringLiteral("the bare window stayed after its unmap");
    }
    std::printf("a bare X window of %dx%d, %s, from its map request:\n", geometry.width(), geometry.height(),
                managed ? "taken in by KWin" : "override-redirect");
    printPanelBounds(lower, upper);
    return {};
}
