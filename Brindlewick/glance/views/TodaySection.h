#pragma once

#include "Brindlewick/glance/views/CardSurface.h"
#include "Brindlewick/glance/views/GlanceContext.h"
#include "Brindlewick/store/BWSnapshot.h"
#include "Brindlewick/style/buttons/GlanceRingedButton.h"

#include <functional>
#include <optional>

class GlancePillButton;
class GlanceRingButton;
class TaskCheckBox;
class GlanceText;
class GlanceTextButton;
class TodayGlanceModel;

// The thin two-tone bar of the day's done share: a 2 px hairline track and
// an accent fill from the leading edge, which grows or shrinks to a new
// share over 0.25 s.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 2;
    static constexpr int growMilliseconds = 250;

    ProgressLine(double fraction, const GlancePalette& palette, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }
    // The share the fill shows now (moves towards fraction() while it grows).
    double shownFraction() const { return m_shown; }
    // Moves the fill from `shown`, what the bar it replaces showed.
    void growFrom(double shown);
    // The fill's width within `width`.
    static qreal fillWidth(double fraction, qreal width);

    QSize sizeHint() const override { return {40, barHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    double m_shown;
    GlancePalette m_palette;
};

// One task: a round check box, the title (struck through when done) and a
// short meta text on the right.
class TaskRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;
    // The meta text keeps its natural width up to this; a longer one (the
    // service's due or source label) is cut with an ellipsis.
    static constexpr int metaMaxWidth = 180;

    // `wasDone`: the completion the row it replaces showed, if any.
    TaskRow(const BWTask& task, const GlanceContext& context, bool enabled, std::function<void()> toggle,
            std::optional<bool> wasDone = std::nullopt, QWidget* parent = nullptr);

    TaskCheckBox* checkBox() const { return m_check; }
    GlanceText* title() const { return m_title; }
    GlanceText* meta() const { return m_meta; }

private:
    TaskCheckBox* m_check;
    GlanceText* m_title;
    GlanceText* m_meta = nullptr;
};

// Today's tasks: "TODAY · 2 OF 6" with its progress bar and the overdue
// link, up to four rows (or "Nothing due today."), and a failed change's
// message below them, which fades in over 0.15 s.
class TodaySection : public QWidget {
    Q_OBJECT
public:
    // `previous`: the section this one replaces, whose check boxes, bar and
    // message the new ones move on from.
    TodaySection(TodayGlanceModel& model, const GlanceContext& context, const TodaySection* previous = nullptr,
                 QWidget* parent = nullptr);

    ProgressLine* progressLine() const { return m_progress; }
    GlanceTextButton* overdueLink() const { return m_overdue; }
    ~TodaySection() override;

    // How far the overdue link reaches past the section's trailing edge: the
    // text button's own 6 px of padding and its ring margin, so that its
    // title ends at the edge.
    static constexpr int overdueOverhang = 6 + GlanceRingedButton::ringMargin;

    QList<TaskRow*> rows() const { return m_rows; }
    // The failed change's message, while there is one.
    GlanceText* errorLine() const { return m_error; }

private:
    ProgressLine* m_progress = nullptr;
    GlanceTextButton* m_overdue = nullptr;
    QList<TaskRow*> m_rows;
    GlanceText* m_error = nullptr;
    QWidget* m_header = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void placeOverdueLink();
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
