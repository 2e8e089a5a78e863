/*
 * Turns the model's state into one content widget on a painted backdrop. Phase and launch ID
 * changes both lead to sync(), which compares the content with the model and builds a mark or a
 * notice only when needed. replaceContent() then cross-fades: `m_content` points to the new widget
 * at once, while the old one lives on as a child until its fade ends. Theme changes recolour the
 * present content without rebuilding it.
 */
#include "Brindlewick/shell/overlay/LaunchOverlayView.h"
#include "Brindlewick/shell/overlay/LaunchMarkView.h"
#include "Brindlewick/shell/overlay/LaunchOverlayModel.h"
#include "Brindlewick/shell/overlay/OfflineView.h"
#include "Brindlewick/shell/overlay/OverlayMotion.h"
#include "Brindlewick/shell/overlay/PillButton.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QPainter>

using Phase = LaunchOverlayModel::Phase;

LaunchOverlayView::LaunchOverlayView(LaunchOverlayModel* model, std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_reduceMotion(std::move(reduceMotion))
{
    setAutoFillBackground(false);
    // paintEvent() fills the whole area itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The size comes from outside; the content's size hints should not press on the surrounding
    // layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    connect(model, &LaunchOverlayModel::phaseChanged, this, &LaunchOverlayView::sync);
    connect(model, &LaunchOverlayModel::launchIDChanged, this, &LaunchOverlayView::sync);
    connect(model, &LaunchOverlayModel::themeChanged, this, [this] {
        const BrandPalette palette{m_model->isDark()};
        if (LaunchMarkView* mark = markView())
            mark->applyTheme(palette, m_model->background());
        if (OfflineView* offline = offlineView())
            offline->setBrandPalette(palette);
        update();
    });
    // The model may already have left idle, and no signal would tell of that.
    sync();
}

void LaunchOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_model->background());
    if (LaunchMarkView* mark = markView())
        mark->backdropPainted();
    // The flag is set before the signal goes out, so a further paint caused by a slot does not
    // announce the first frame again.
    if (!std::exchange(m_drawn, true))
        Q_EMIT drawn();
}

void LaunchOverlayView::sync()
{
    const BrandPalette palette{m_model->isDark()};
    switch (m_model->phase()) {
    case Phase::idle:
        if (m_content)
            replaceContent(nullptr);
        return;
    case Phase::launching: {
        const int launchID = m_model->launchID();
        // A new launch can bring two signals; the ID shows whether the mark for it is already
        // there. A mark with an older ID is replaced, which restarts the animation.
        if (m_content && m_contentLaunchID == launchID)
            return;
        LaunchOverlayModel* model = m_model;
        // Alone on the fully opaque backdrop (the launch's first mark), the
        // mark is also drawn off the GUI thread, which the engine's start
        // holds up: nothing else fades under it there.
        const bool alone = !m_content && OverlayMotion::widgetOpacity(this) >= 1;
        // The end is reported under the launch ID the mark was built for.
        auto* mark = new LaunchMarkView(
            palette,
            [model = QPointer<LaunchOverlayModel>(model), launchID] {
                if (model)
                    model->onAnimationFinished(launchID);
            },
            m_reduceMotion && m_reduceMotion(), this);
        m_contentLaunchID = launchID;
        replaceContent(mark);
        // Comes after replaceContent(), which has just placed the mark and begun its fade-in; the
        // present moment therefore serves as the start of the same fade.
        if (alone)
            mark->drawOffThreadOver(m_model->background(), LaunchMarkView::Clock::now());
        return;
    }
    case Phase::offline:
        if (qobject_cast<OfflineView*>(m_content))
            return;
        // Launch IDs count up from 0, so -1 matches none of them.
        m_contentLaunchID = -1;
        replaceContent(new OfflineView(
            palette,
            [model = QPointer<LaunchOverlayModel>(m_model)] {
                if (model)
                    model->onRetry();
            },
            this));
        return;
    }
}

// Takes the new widget, or null to leave the bare backdrop. markView() and offlineView() no longer
// find the old content once this returns.
void LaunchOverlayView::replaceContent(QWidget* next)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    if (QWidget* previous = m_content) {
        if (auto* mark = qobject_cast<LaunchMarkView*>(previous))
            mark->dropOffThreadSurface();
        grid->removeWidget(previous);
        // The old content stays where it was while it fades out.
        previous->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The leaving widget must not keep the keyboard: a fading button could still be pressed.
        // Focus moves to the overlay only if it was inside the old content.
        previous->setFocusPolicy(Qt::NoFocus);
        if (previous->hasFocus() || previous->isAncestorOf(focusWidget()))
            setFocus(Qt::OtherFocusReason);
        OverlayMotion::fadeWidget(previous, 0, [previous] { previous->deleteLater(); });
    }
    m_content = next;
    if (!next)
        return;
    next->setParent(this);
    // The mark keeps its own size; the notice takes the width it is given,
    // up to its maximum, and the height its wrapped texts need.
    grid->addWidget(next, 0, 0, qobject_cast<OfflineView*>(next) ? Qt::AlignVCenter : Qt::AlignCenter);
    auto* entering = new QGraphicsOpacityEffect(next);
    // Set to 0 before show(), or the content could flash at full strength before the fade begins.
    entering->setOpacity(0);
    next->setGraphicsEffect(entering);
    next->show();
    OverlayMotion::fadeWidget(next, 1);
}

// A fade back to 1 leaves the mark's window alone; one towards 0 drops it first.
void LaunchOverlayView::fadeTo(qreal opacity, std::function<void()> done)
{
    // A window of the mark's own would not fade with the rest.
    if (LaunchMarkView* mark = markView(); mark && opacity < 1)
        mark->dropOffThreadSurface();
    OverlayMotion::fadeWidget(this, opacity, std::move(done));
}

qreal LaunchOverlayView::overlayOpacity() const
{
    return OverlayMotion::widgetOpacity(this);
}

void LaunchOverlayView::takeKeyboardFocus()
{
    if (auto* offline = offlineView())
        offline->retryButton()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

LaunchMarkView* LaunchOverlayView::markView() const
{
    // Null without content or when the content is of the other kind, so at most one of the two
    // getters finds something.
    return qobject_cast<LaunchMarkView*>(m_content);
}

OfflineView* LaunchOverlayView::offlineView() const
{
    return qobject_cast<OfflineView*>(m_content);
}
