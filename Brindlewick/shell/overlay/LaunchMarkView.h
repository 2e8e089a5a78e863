#pragma once

#include "Brindlewick/style/brand/VozodeMarkView.h"

#include <functional>

class QVariantAnimation;

// The brand mark 120 px wide, drawing itself once when it first comes on
// screen: the line over 0.48 s on the curve (0.2, 0) (0, 1), then the dot
// fading in over 0.15 s with ease-out, then `onFinished`, once. With reduced
// motion it shows finished at once and reports the end at once. One view per
// launching phase: a new phase makes a new view, which starts from nothing.
class LaunchMarkView : public VozodeMarkView {
    Q_OBJECT
public:
    static constexpr qreal width = 120;

    LaunchMarkView(const BrandPalette& palette, std::function<void()> onFinished, bool reduceMotion,
                   QWidget* parent = nullptr);

    bool hasStarted() const { return m_started; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void finish();

    std::function<void()> m_onFinished;
    bool m_reduceMotion;
    bool m_started = false;
};
