#pragma once

#include <QColor>
#include <QSizeF>
#include <chrono>
#include <functional>
#include <memory>

class QPainter;
class QWidget;

// A window of the X server laid over a widget's area, whose animation is
// painted ahead on a thread of its own and put on screen at each frame's
// moment by a process of its own (`brindlewick-surface`, beside the
// application), through its own connection: what it shows keeps moving
// while the GUI thread is busy (the web engine starts there, in one piece of
// several hundred milliseconds) and while the application's process forks
// (the engine's helpers start so; every thread of a forking process stands
// still meanwhile). It covers the widget's own drawing, which stays as it is
// underneath.
//
// Made and dropped on the GUI thread. The painter runs on the surface's
// thread only, from the first frame until the surface is dropped: it may use
// nothing but what it holds (QPainter on an image is safe there).
class ThreadedX11Surface {
public:
    using Clock = std::chrono::steady_clock;
    // Paints the picture for a moment over the whole of `size` (the widget's
    // size; logical coordinates, the device pixel ratio already applied).
    using Painter = std::function<void(QPainter& painter, const QSizeF& size, Clock::time_point at)>;
    // The moments a painter's picture changes in: it stands still before
    // `from` and from `still` on.
    struct Timeline {
        Clock::time_point from;
        Clock::time_point still;
    };

    // A surface for `widget` (the screen's frame rate is its screen's);
    // nothing when the application does not run on X11. Its thread starts
    // the process, which connects, and readies the painter at once; the
    // process makes the window at the first follow(): round trips stay off
    // the GUI thread, and the frames are painted from then on. The server fills the
    // window with `background` (opaque) wherever the thread has not painted
    // yet, and while the surface lives also the native parent where the
    // GUI thread has not (before its first frame): for a widget whose
    // backdrop covers the whole native window. Where the process cannot
    // start, the server cannot be reached or its pixels are not 32-bit true
    // colour, there is no window, and the widget's drawing is what shows.
    // `paintedAhead` is called once, on the surface's thread, when the
    // first animation's frames have all been sent (or the surface ends
    // before): from then on the application's process may fork without
    // holding the frames up.
    static std::unique_ptr<ThreadedX11Surface> start(QWidget* widget, Painter painter, Timeline timeline,
                                                     const QColor& background, std::function<void()> paintedAhead);

    // The thread and the process have ended and the window's end is sent
    // when this returns, without waiting for the server: it has the parent
    // repainted there.
    ~ThreadedX11Surface();
    ThreadedX11Surface(const ThreadedX11Surface&) = delete;
    ThreadedX11Surface& operator=(const ThreadedX11Surface&) = delete;

    // Puts the window over the widget where it is placed in its native
    // window, the first time, as soon as that native window exists: made
    // before the native window is first mapped, it becomes visible with it,
    // and its frames show from the moment it is exposed, whatever the
    // GUI thread is doing. Then follows its place and size (after a move, a
    // new layout, a scale change). Cheap when nothing changed.
    void follow(QWidget* widget);
    // Paints with `painter` over `background` from the next frame on.
    void setPainter(Painter painter, Timeline timeline, const QColor& background);

private:
    struct Worker;
    explicit ThreadedX11Surface(std::unique_ptr<Worker> worker);
    std::unique_ptr<Worker> m_worker;
};
