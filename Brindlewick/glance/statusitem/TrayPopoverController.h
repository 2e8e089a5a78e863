#pragma once

#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/glance/statusitem/GlanceShell.h"
#include "Brindlewick/glance/views/GlanceContext.h"
#include "Brindlewick/style/buttons/CardShadow.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class TodayGlanceView;

// The frameless window that holds the glance: it closes on a click
// elsewhere, on Escape, and on Ctrl+Z undoes an approval in its undo window. The glance is its card, with rounded corners wherever it
// stands. Where the desktop composites, the window is translucent and larger
// than the card by `shadowMargins`, and the popover paints the card's shadow
// there. Without a compositor translucent pixels would reach the screen
// black: the window is then exactly the card, cut to its shape by a mask.
class GlancePopover : public QWidget {
    Q_OBJECT
public:
    // How the window learns that the user went elsewhere. A popup holds the
    // pointer and the keyboard, and a click outside it closes it: so on X11.
    // Through XWayland a grab never sees what goes to Wayland windows, and
    // the compositor gives a window it does not manage no keyboard at all:
    // there the popover is a frameless window kept above the others, which
    // the compositor activates and which closes once it has lost that. Its
    // window manager is told the shadow's margins (platform::ShadowExtents),
    // so that it places the card, not the whole window, where it is asked.
    enum class Kind { popup, activatedWindow };

    explicit GlancePopover(TodayGlanceView* view, Kind kind = Kind::popup);
    TodayGlanceView* view() const { return m_view; }
    Kind kind() const { return m_kind; }

    // Translucent with a painted shadow, or an opaque card cut by a mask.
    // Gives the shadow its whole room again.
    void setCompositing(bool compositing);
    bool isCompositing() const { return m_compositing; }
    // The room of the card's shadow on every side: CardShadow's margins while
    // compositing, else none.
    QMargins wholeShadowMargins() const;
    // The room the window keeps around the card now: the whole shadow's, or
    // less of it where the window may not reach.
    QMargins shadowMargins() const { return m_shadowMargins; }
    void setShadowMargins(const QMargins& margins);
    // The card's frame on the screen; the window is that plus the margins.
    QRect cardGeometry() const;

Q_SIGNALS:
    void closed();
    void resized();
    // Once after each show, after the desktop's first expose of the window
    // has been painted or flushed: its pixels are on their way to the screen.
    void drawn();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Tells the window manager of an activated window where the card is.
    void declareShadow();

    TodayGlanceView* m_view;
    Kind m_kind;
    // Activated since it was shown: losing the activation closes it then,
    // not while the compositor has yet to give it.
    bool m_activated = false;
    bool m_compositing = true;
    QMargins m_shadowMargins = CardShadow::margins();
    CardShadow m_shadow;
    bool m_drawnSinceShown = false;
};

// Owns the glance: its model fed with the current snapshot and theme, the
// popover placed at the click, the glance clock while it is open, and the
// model's ways out, each of which closes the popover first.
class TrayPopoverController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds clockInterval{15000};
    // The popover fades in over this when it opens, unless motion is reduced.
    static constexpr int openingMilliseconds = 150;

    struct Options {
        GlanceShell shell;
        TodayGlanceModel::DataSourceProvider dataSource;
        std::shared_ptr<platform::Clock> clock;
        // The glance theme now ("system" decided); the style kit's by default.
        std::function<GlanceTheme()> theme;
        GlanceContext context;
        // Seconds of monotonic time, for the reopen guard.
        std::function<double()> uptime;
        // Whether the desktop asks for reduced motion; the popover then opens
        // without fading in.
        std::function<bool()> reduceMotion;
        // Whether the desktop composites windows now (asked at each opening):
        // the popover then carries its shadow. platform::Compositing by default.
        std::function<bool()> compositing;
        // The popover's kind; by default an activated window through
        // XWayland (platform::WindowSystem::throughXWayland), else a popup.
        std::optional<GlancePopover::Kind> kind;
    };

    // The process's options: the current snapshot's data source, the system
    // clock, the theme controller.
    static Options defaultOptions(GlanceShell shell);

    explicit TrayPopoverController(Options options, QObject* parent = nullptr);
    ~TrayPopoverController() override;

    TodayGlanceModel& model() { return *m_model; }
    GlancePopover* popover() const { return m_popover; }
    TodayGlanceView* view() const;
    bool isShown() const;
    // Monotonic seconds at the last close; 0 before the first.
    double lastCloseTime() const { return m_lastCloseTime; }
    // Monotonic seconds now, on the clock of lastCloseTime.
    double uptime() const { return m_options.uptime(); }
    bool isClockRunning() const { return m_clock.isActive(); }

    // Opens at `anchor` (logical, global), on the screen that holds it;
    // without one, at the pointer. While open it is placed again whenever its
    // size changes, so that its card never leaves the screen's free area and
    // its shadow never leaves the screen; the shadow of a window that the
    // window manager places (an activated window) never leaves the free
    // area either, and is cut where it would.
    void show(std::optional<QPoint> anchor);
    void close();
    void applyAppearance();

Q_SIGNALS:
    void shown();

private:
    void didClose();
    void place();
    void refreshOnceDrawn();

    Options m_options;
    std::unique_ptr<TodayGlanceModel> m_model;
    GlancePopover* m_popover;
    QTimer m_clock;
    double m_lastCloseTime = 0;
    QPoint m_anchor;
    // A stale day waits for the popover's first paint before it is asked for.
    bool m_refreshWhenDrawn = false;
};
