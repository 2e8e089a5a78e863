#pragma once

#include "Brindlewick/glance/views/CardSurface.h"
#include "Brindlewick/glance/views/GlanceContext.h"
#include "Brindlewick/store/BWSnapshot.h"

class GlancePillButton;
class GlanceTextButton;
class SendingIndicator;
class TodayGlanceModel;

// The card of the first approval waiting for the user: its title, approve
// and "Not now", "+n more"; while it waits out its undo window the countdown
// indicator, "Sending…" and Undo; while it is sent the spinning indicator.
class AgentCard : public CardSurface {
    Q_OBJECT
public:
    AgentCard(TodayGlanceModel& model, BWApproval approval, const GlanceContext& context, QWidget* parent = nullptr);

    GlancePillButton* approveButton() const { return m_approve; }
    GlanceTextButton* dismissButton() const { return m_dismiss; }
    GlanceTextButton* moreButton() const { return m_more; }
    GlancePillButton* undoButton() const { return m_undo; }
    SendingIndicator* indicator() const { return m_indicator; }

private:
    GlancePillButton* m_approve = nullptr;
    GlanceTextButton* m_dismiss = nullptr;
    GlanceTextButton* m_more = nullptr;
    GlancePillButton* m_undo = nullptr;
    SendingIndicator* m_indicator = nullptr;
};
