#include "Brindlewick/shell/overlay/LaunchMarkView.h"
#include "Brindlewick/shell/overlay/OverlayMotion.h"

#include <QVariantAnimation>

LaunchMarkView::LaunchMarkView(const BrandPalette& palette, std::function<void()> onFinished, bool reduceMotion,
                               QWidget* parent)
    : VozodeMarkView(width, palette, parent)
    , m_onFinished(std::move(onFinished))
    , m_reduceMotion(reduceMotion)
{
    setProgress(0);
    setDotOpacity(0);
    setAccessibleName(tr("Loading Brindlewick"));
}

void LaunchMarkView::showEvent(QShowEvent* event)
{
    VozodeMarkView::showEvent(event);
    if (!m_started)
        start();
}

void LaunchMarkView::start()
{
    m_started = true;
    if (m_reduceMotion) {
        setProgress(1);
        setDotOpacity(1);
        finish();
        return;
    }
    auto* line = new QVariantAnimation(this);
    line->setStartValue(0.0);
    line->setEndValue(1.0);
    line->setDuration(int(OverlayMotion::line.count()));
    line->setEasingCurve(OverlayMotion::lineCurve());
    connect(line, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toReal()); });

    auto* dot = new QVariantAnimation(this);
    dot->setStartValue(0.0);
    dot->setEndValue(1.0);
    dot->setDuration(int(OverlayMotion::dot.count()));
    dot->setEasingCurve(OverlayMotion::easeOut());
    connect(dot, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setDotOpacity(value.toReal()); });

    connect(line, &QVariantAnimation::finished, dot, [dot] { dot->start(); });
    connect(dot, &QVariantAnimation::finished, this, &LaunchMarkView::finish);
    line->start(QAbstractAnimation::DeleteWhenStopped);
}

void LaunchMarkView::finish()
{
    if (auto onFinished = std::exchange(m_onFinished, {}))
        onFinished();
}
