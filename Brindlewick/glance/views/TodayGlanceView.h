#pragma once

#include "Brindlewick/glance/views/GlanceContext.h"

#include <QScrollArea>
#include <QWidget>
#include <memory>
#include <optional>

class AgentCard;
class CaptureField;
class GlanceIconButton;
class GlanceText;
class MeetingCard;
class PopoverStackLayout;
class SignedOutCard;
class TodayGlanceModel;
class TodaySection;
struct ShownDay;

// The header of the glance: the date eyebrow, the greeting and the settings
// button, which sits 6 px to the right of and 4 px above the column's edge.
class GlanceHeader : public QWidget {
    Q_OBJECT
public:
    // `column` holds the header and the settings button, which reaches into
    // its padding.
    GlanceHeader(TodayGlanceModel& model, const GlanceContext& context, QWidget* column);
    ~GlanceHeader() override;

    GlanceIconButton* settingsButton() const { return m_settings; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void placeSettings();

    GlanceIconButton* m_settings;
};

// The glance's root view: 360 wide, at most 620 high, its corners rounded
// by 12 (the popover's card), the header on top,
// then the loading line, the signed-out card, or the day's cards, scrolling
// above the capture field pinned at the foot. It rebuilds the cards when a
// change of the model changes what they show (the same day applied again, or
// the clock read within the same minute, builds nothing), and keeps the
// capture field (and its focus) alive.
class TodayGlanceView : public QWidget {
    Q_OBJECT
public:
    static constexpr int glanceWidth = 360;
    static constexpr int maxHeight = 620;
    static constexpr qreal cornerRadius = 12;
    static constexpr int scrollBarWidth = 8;
    // How far ahead the meeting card looks, in seconds.
    static constexpr double meetingWindow = 10800;

    TodayGlanceView(TodayGlanceModel& model, GlanceContext context, QWidget* parent = nullptr);
    ~TodayGlanceView() override;

    void setTheme(GlanceTheme theme);
    // A screen shorter than the glance lowers its height limit (at most
    // maxHeight): the day scrolls in less room, the capture field stays.
    void setHeightLimit(int height);
    int heightLimit() const { return m_heightLimit; }
    GlanceTheme theme() const { return m_context.palette.theme; }

    // What shows now, for tests and the popover.
    GlanceHeader* header() const { return m_header; }
    QWidget* loadingLine() const { return m_loading; }
    SignedOutCard* signedOutCard() const { return m_signedOut; }
    MeetingCard* meetingCard() const { return m_meeting; }
    AgentCard* agentCard() const { return m_agent; }
    TodaySection* todaySection() const { return m_today; }
    CaptureField* captureField() const { return m_capture; }
    QWidget* footer() const { return m_footer; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The cards from top to bottom.
    QList<QWidget*> sections() const;

Q_SIGNALS:
    // After each rebuild, once the size may have changed.
    void rebuilt();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Builds the cards anew when what they show changed since the last build.
    void rebuild();
    // Builds them anew whatever they show (a new theme or height).
    void rebuildAll();
    ShownDay shownDay() const;
    std::optional<QString> loadingText() const;

    TodayGlanceModel& m_model;
    GlanceContext m_context;
    int m_heightLimit = maxHeight;
    // The task error the last rebuild showed.
    std::optional<QString> m_shownTaskError;
    // What the cards were last built for; none before the first build and
    // after a change of theme or height.
    std::unique_ptr<ShownDay> m_built;
    PopoverStackLayout* m_stack;
    QScrollArea* m_scroll;
    QWidget* m_column = nullptr;
    QWidget* m_footer;
    CaptureField* m_capture;
    GlanceHeader* m_header = nullptr;
    QWidget* m_loading = nullptr;
    SignedOutCard* m_signedOut = nullptr;
    MeetingCard* m_meeting = nullptr;
    AgentCard* m_agent = nullptr;
    TodaySection* m_today = nullptr;
};
