#pragma once

#include "Brindlewick/style/palette/GlancePalette.h"
#include "platform/Instant.h"

#include <QTimer>
#include <QWidget>
#include <optional>

// A 14 px progress glyph: with a deadline, a ring that empties clockwise from
// the top towards it (full while `total` seconds or more remain); without
// one, a 0.3 arc that turns once a second, or stands at the top when motion
// is reduced. It redraws every 33 ms, only while it is visible.
class SendingIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 14;
    static constexpr int frameInterval = 33;

    SendingIndicator(std::optional<platform::Instant> deadline, double total, const GlancePalette& palette,
                     QWidget* parent = nullptr);

    // Share of the ring drawn at `now`: 1 with `total` seconds or more left, 0 at the deadline.
    static double progress(platform::Instant deadline, platform::Instant now, double total);
    // Angle of the spinning arc's start in degrees, clockwise from three o'clock.
    static double spinAngle(platform::Instant now, bool reduceMotion);

    void setReduceMotion(bool reduce);
    // Pins the time the glyph is drawn for (tests); the wall clock otherwise.
    void setFixedNow(std::optional<platform::Instant> now);
    bool isAnimating() const { return m_frames.isActive(); }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    platform::Instant now() const;

    std::optional<platform::Instant> m_deadline;
    double m_total;
    GlancePalette m_palette;
    bool m_reduceMotion = false;
    std::optional<platform::Instant> m_fixedNow;
    QTimer m_frames;
};
