#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// One frame of the compositor's screen cast, with its times on
// CLOCK_MONOTONIC in nanoseconds.
struct CastFrame {
    // When the frame came into this process.
    int64_t arrivedNs = 0;
    // The time the compositor gave the frame (its buffer's header), or -1
    // when it gave none.
    int64_t stampedNs = -1;
    // The compositor's stamp where there is one, else the arrival.
    int64_t timeNs() const { return stampedNs >= 0 ? stampedNs : arrivedNs; }
};

// The compositor's own pictures of the screen as it shows them: a PipeWire
// stream of a screen cast (the node a test desktop's driver names), consumed
// by this process on a thread of its own. No session manager is needed: the
// watch links the node to itself. Every frame is read at a few points, so
// that a benchmark can wait for the first frame in which all of them show a
// colour (a window appeared) or none does (it went). The frames come when
// the screen changed. Header and source in bench/ only.
class ScreenCastWatch {
public:
    // Connects to the PipeWire of $XDG_RUNTIME_DIR and starts taking `node`'s
    // frames; `waitForFrames` says whether they come.
    explicit ScreenCastWatch(uint32_t node);
    ~ScreenCastWatch();
    ScreenCastWatch(const ScreenCastWatch&) = delete;
    ScreenCastWatch& operator=(const ScreenCastWatch&) = delete;

    // True once one frame with a picture came (at most `timeoutMs`);
    // otherwise `errorString` says what failed.
    bool waitForFrames(int timeoutMs);
    QString errorString() const;

    // The points of the screen read in every frame from now on.
    void setPoints(const QList<QPoint>& points);
    // Their colours in the latest frame read at them (empty before one came).
    QList<QColor> latestColours() const;

    // From now on, looks for the first frame in which every point is
    // `colour` (within `tolerance` per channel), or, with `shown` false, in
    // which none is. False when the latest frame answers already.
    bool look(QColor colour, bool shown, int tolerance = 8);
    // That frame, once it came (at most `timeoutMs`); nothing otherwise.
    std::optional<CastFrame> waitForAnswer(int timeoutMs);
    // How many frames with a picture came so far.
    int frames() const;

    struct Stream;

private:
    friend struct Stream;
    // Called by the stream's thread for each frame with a picture.
    void onFrame(const CastFrame& frame, const QList<QColor>& colours);
    bool answers(const QList<QColor>& colours) const;

    std::unique_ptr<Stream> m_stream;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QPoint> m_points;
    QList<QColor> m_latest;
    int m_frames = 0;
    QString m_error;
    bool m_looking = false;
    QColor m_colour;
    bool m_shown = true;
    int m_tolerance = 8;
    std::optional<CastFrame> m_answer;
};
