#pragma once

#include "Brindlewick/glance/views/CardSurface.h"
#include "Brindlewick/glance/views/GlanceContext.h"
#include "Brindlewick/store/BWSnapshot.h"

#include <functional>

class GlancePillButton;
class GlanceRingButton;
class GlanceText;
class GlanceTextButton;
class TodayGlanceModel;

// The thin two-tone bar of the day's done share: a 2 px hairline track and
// an accent fill from the leading edge.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 2;

    ProgressLine(double fraction, const GlancePalette& palette, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }
    // The fill's width within `width`.
    static qreal fillWidth(double fraction, qreal width);

    QSize sizeHint() const override { return {40, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    GlancePalette m_palette;
};

// One task: a round check box, the title (struck through when done) and a
// short meta text on the right.
class TaskRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;
    static constexpr int checkSide = 22;
    // The meta text keeps its natural width up to this; a longer one (the
    // service's due or source label) is cut with an ellipsis.
    static constexpr int metaMaxWidth = 180;

    TaskRow(const BWTask& task, const GlanceContext& context, bool enabled, std::function<void()> toggle,
            QWidget* parent = nullptr);

    GlanceRingButton* checkBox() const { return m_check; }
    GlanceText* title() const { return m_title; }
    GlanceText* meta() const { return m_meta; }

private:
    GlanceRingButton* m_check;
    GlanceText* m_title;
    GlanceText* m_meta = nullptr;
};

// Today's tasks: "TODAY · 2 OF 6" with its progress bar and the overdue
// link, up to four rows (or "Nothing due today."), and a failed change's
// message below them.
class TodaySection : public QWidget {
    Q_OBJECT
public:
    TodaySection(TodayGlanceModel& model, const GlanceContext& context, QWidget* parent = nullptr);

    ProgressLine* progressLine() const { return m_progress; }
    GlanceTextButton* overdueLink() const { return m_overdue; }
    QList<TaskRow*> rows() const { return m_rows; }
    // The failed change's message, while there is one.
    GlanceText* errorLine() const { return m_error; }

private:
    ProgressLine* m_progress = nullptr;
    GlanceTextButton* m_overdue = nullptr;
    QList<TaskRow*> m_rows;
    GlanceText* m_error = nullptr;
};

// In place of the day while signed out: a line and the sign-in pill.
class SignedOutCard : public CardSurface {
    Q_OBJECT
public:
    SignedOutCard(TodayGlanceModel& model, const GlanceContext& context, QWidget* parent = nullptr);
    GlancePillButton* signInButton() const { return m_signIn; }

private:
    GlancePillButton* m_signIn;
};
