#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// The live level meter of a voice recording: one capsule per level, oldest
// first, spread over the whole width the view is given. Bars above the
// threshold are drawn in `color`, the rest in `base`. Holds no state besides
// what it is handed and takes no input.
class Waveform : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal barSpacing = 3;
    static constexpr qreal minimumBarWidth = 2;
    static constexpr qreal minimumBarHeight = 3;
    static constexpr float threshold = 0.02f;

    // The width of each of `count` bars (none counts as one) in `width`.
    static qreal barWidth(qreal width, qsizetype count);
    // A bar's height for `level` in a view `height` high; never below 3.
    static qreal barHeight(qreal height, float level);
    // Whether a level is drawn in the bar colour rather than the base.
    static bool isAboveThreshold(float level) { return level > threshold; }
    // Each bar's frame in a view of `size`; the row is centred both ways.
    static QList<QRectF> barFrames(const QList<float>& levels, const QSizeF& size);

    explicit Waveform(QWidget* parent = nullptr);

    void setLevels(const QList<float>& levels);
    void setColors(const QColor& color, const QColor& base);
    QList<float> levels() const { return m_levels; }

    QSize sizeHint() const override { return {200, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<float> m_levels;
    QColor m_color;
    QColor m_base;
};
