#pragma once

#include "Brindlewick/shell/overlay/ThreadedX11Surface.h"
#include "Brindlewick/style/brand/VozodeMarkView.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

// The brand mark 120 px wide, drawing itself once when it first comes on
// screen: the line over 0.48 s on the curve (0.2, 0) (0, 1), then the dot
// fading in over 0.15 s with ease-out, then `onFinished`, once. With reduced
// motion it shows finished at once and reports the end at once. One view per
// launching phase: a new phase makes a new view, which starts from nothing.
//
// Over an opaque backdrop the mark may also be drawn off the GUI thread
// (`drawOffThreadOver`): on X11 a window of its own over the view, painted
// from a thread of its own with the same look at the same moment, keeps it
// moving while the GUI thread is held up (the web engine starts there). The
// view's own drawing goes on underneath and is what shows again once that
// window has been dropped.
class LaunchMarkView : public VozodeMarkView {
    Q_OBJECT
public:
    using Clock = ThreadedX11Surface::Clock;
    static constexpr qreal width = 120;

    // The mark's picture at a moment of its animation.
    struct Frame {
        qreal progress = 0;
        qreal dotOpacity = 0;
        bool operator==(const Frame&) const = default;
    };
    // The picture `elapsed` after the line began; finished from 0.63 s on.
    static Frame frameAt(std::chrono::duration<double, std::milli> elapsed);

    LaunchMarkView(const BrandPalette& palette, std::function<void()> onFinished, bool reduceMotion,
                   QWidget* parent = nullptr);
    ~LaunchMarkView() override;

    bool hasStarted() const { return m_started; }

    // From its showing on (with its window's first appearance when made
    // before it), the mark is also drawn off the GUI thread over
    // `background` (the widget's backdrop, fully opaque), fading in as its
    // content fade begun at `fadeStart` does. Nothing on other platforms or
    // with reduced motion.
    void drawOffThreadOver(const QColor& background, Clock::time_point fadeStart);
    // Back to the GUI thread's drawing alone, for good: before the mark or
    // what is under it fades.
    void dropOffThreadSurface();
    bool hasOffThreadSurface() const { return m_surface != nullptr; }
    // Whether the drawing off the GUI thread has its whole animation
    // painted ahead, or there is none: from then on the GUI thread's process
    // may fork (the engine's start does) without the mark standing still.
    bool isPaintedAhead() const { return !m_surface || m_paintedAhead; }
    // The backdrop around the mark has been painted (after a new layout, a
    // move, a scale change): the drawing off the GUI thread follows the
    // mark's place. The mark's own paint may not come: not while its fade
    // in is at 0.
    void backdropPainted();
    // A new look, also for the drawing off the GUI thread.
    void applyTheme(const BrandPalette& palette, const QColor& background);

Q_SIGNALS:
    // isPaintedAhead() has become true.
    void paintedAhead();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void start();
    void finish();
    ThreadedX11Surface::Painter offThreadPainter() const;
    ThreadedX11Surface::Timeline offThreadTimeline() const;

    std::function<void()> m_onFinished;
    bool m_reduceMotion;
    bool m_started = false;
    Clock::time_point m_lineStart;
    // Set while the mark may be drawn off the GUI thread.
    std::optional<QColor> m_offThreadBackground;
    Clock::time_point m_fadeStart;
    std::unique_ptr<ThreadedX11Surface> m_surface;
    bool m_paintedAhead = false;
};
