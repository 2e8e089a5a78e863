#pragma once

#include "Brindlewick/glance/TodayGlance.h"
#include "Brindlewick/glance/views/CardSurface.h"
#include "Brindlewick/glance/views/GlanceContext.h"

class GlancePillButton;
class TodayGlanceModel;

// The large countdown of the meeting card: "1 hr 30 min" with serif values
// and small sans units, or "now".
class CountdownText : public QWidget {
    Q_OBJECT
public:
    static constexpr int valueSize = 28;
    static constexpr int unitSize = 13;
    static constexpr int spacing = 3;
    static constexpr int partGap = 4; // after a part that is not the last

    CountdownText(TodayGlance::Countdown countdown, const GlancePalette& palette, QWidget* parent = nullptr);

    // The serif's ascent: where the baseline sits from the top.
    int baseline() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Piece {
        QString text;
        bool value;
        qreal gapAfter;
    };
    QList<Piece> pieces() const;

    TodayGlance::Countdown m_countdown;
    GlancePalette m_palette;
};

// The ink card of the next meeting: meta line and countdown, the title, the
// line to say first with its sources, and the join and prep pills.
class MeetingCard : public CardSurface {
    Q_OBJECT
public:
    MeetingCard(TodayGlanceModel& model, BWMeeting meeting, const GlanceContext& context, QWidget* parent = nullptr);

    GlancePillButton* joinButton() const { return m_join; }
    GlancePillButton* prepButton() const { return m_prep; }

private:
    GlancePillButton* m_join = nullptr;
    GlancePillButton* m_prep = nullptr;
};
