#include "Brindlewick/shell/overlay/LaunchMarkView.h"
#include "Brindlewick/shell/overlay/OverlayMotion.h"
#include "Brindlewick/shell/overlay/ThreadedX11Surface.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

qreal along(std::chrono::duration<double, std::milli> elapsed, std::chrono::milliseconds length)
{
    return std::clamp(elapsed.count() / double(length.count()), 0.0, 1.0);
}

} // namespace

LaunchMarkView::Frame LaunchMarkView::frameAt(std::chrono::duration<double, std::milli> elapsed)
{
    Frame frame;
    frame.progress = OverlayMotion::lineCurve().valueForProgress(along(elapsed, OverlayMotion::line));
    if (elapsed > OverlayMotion::line)
        frame.dotOpacity =
            OverlayMotion::easeOut().valueForProgress(along(elapsed - OverlayMotion::line, OverlayMotion::dot));
    return frame;
}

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

LaunchMarkView::~LaunchMarkView() = default;

void LaunchMarkView::showEvent(QShowEvent* event)
{
    VozodeMarkView::showEvent(event);
    if (!m_started)
        start();
    // Laid out and with its native window made, not yet mapped when its
    // window is first shown: the surface comes on screen with it.
    if (m_surface)
        m_surface->follow(this);
}

void LaunchMarkView::hideEvent(QHideEvent* event)
{
    dropOffThreadSurface();
    VozodeMarkView::hideEvent(event);
}

void LaunchMarkView::paintEvent(QPaintEvent* event)
{
    VozodeMarkView::paintEvent(event);
    backdropPainted();
}

void LaunchMarkView::start()
{
    m_started = true;
    m_lineStart = Clock::now();
    if (m_surface)
        m_surface->setPainter(offThreadPainter(), offThreadTimeline(), *m_offThreadBackground); // from this start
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

void LaunchMarkView::drawOffThreadOver(const QColor& background, Clock::time_point fadeStart)
{
    if (m_reduceMotion || m_surface)
        return;
    m_offThreadBackground = background;
    m_fadeStart = fadeStart;
    // Its thread connects while the window is readied; the line starts with
    // the showing, which comes before any painting.
    m_paintedAhead = false;
    m_surface = ThreadedX11Surface::start(this, offThreadPainter(), offThreadTimeline(), background, [this] {
        // On the surface's thread; the view outlives the surface.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_surface && !std::exchange(m_paintedAhead, true))
                    Q_EMIT paintedAhead();
            },
            Qt::QueuedConnection);
    });
    if (!m_surface)
        m_offThreadBackground.reset(); // not here: the GUI thread's drawing alone
    else if (m_started && isVisible())
        m_surface->follow(this);
}

void LaunchMarkView::dropOffThreadSurface()
{
    m_offThreadBackground.reset();
    const bool wasAwaited = !isPaintedAhead();
    m_surface.reset();
    if (wasAwaited)
        Q_EMIT paintedAhead();
}

void LaunchMarkView::applyTheme(const BrandPalette& palette, const QColor& background)
{
    setBrandPalette(palette);
    if (!m_offThreadBackground)
        return;
    m_offThreadBackground = background;
    if (m_surface)
        m_surface->setPainter(offThreadPainter(), offThreadTimeline(), background);
}

void LaunchMarkView::backdropPainted()
{
    if (m_surface && m_started)
        m_surface->follow(this);
}

ThreadedX11Surface::Timeline LaunchMarkView::offThreadTimeline() const
{
    // The line and the dot from the showing on, and the content fade in.
    const Clock::time_point from = m_started ? m_lineStart : Clock::now();
    return {from, std::max(from + OverlayMotion::line + OverlayMotion::dot, m_fadeStart + OverlayMotion::fade)};
}

ThreadedX11Surface::Painter LaunchMarkView::offThreadPainter() const
{
    // What the widget and the content fade around it paint. The fade in
    // (0.22 s from the mark's making) ends before the dot begins (0.48 s
    // from its showing), so the line alone is under it: drawn at the fade's
    // opacity it is what the opacity effect's layer gives.
    const QColor background = *m_offThreadBackground;
    const BrandPalette palette = brandPalette();
    const qreal markWidth = this->markWidth();
    const Clock::time_point lineStart = m_lineStart;
    const Clock::time_point fadeStart = m_fadeStart;
    return [=](QPainter& painter, const QSizeF& size, Clock::time_point at) {
        painter.fillRect(QRectF(QPointF(0, 0), size), background);
        const Frame frame = frameAt(at - lineStart);
        const QPointF origin((size.width() - markWidth) / 2, (size.height() - markWidth * 34 / 63) / 2);
        painter.setOpacity(OverlayMotion::easeInEaseOut().valueForProgress(along(at - fadeStart, OverlayMotion::fade)));
        VozodeMarkView::paint(painter, origin, markWidth, frame.progress, frame.dotOpacity, palette);
    };
}
