#include "Brindlewick/capture/panel/CapturePanel.h"

#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace {

// Moves the panel by the window manager's own move, as a title bar would.
class DragStrip : public QWidget {
public:
    explicit DragStrip(QWidget* parent)
        : QWidget(parent)
    {
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemMove();
    }
};

} // namespace

CapturePanel::CapturePanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowTitle(tr("Quick capture"));
    resize(panelWidth, panelMinimumHeight);
    m_dragStrip = new DragStrip(this);
}

void CapturePanel::setView(QuickCaptureView* view)
{
    delete m_view;
    m_view = view;
    m_view->setParent(this);
    m_view->move(0, 0);
    m_view->show();
    connect(m_view->editor(), &CaptureTextView::cancelRequested, this, [this] {
        if (onCancel)
            onCancel();
    });
    m_dragStrip->raise();
}

void CapturePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (onCancel)
            onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CapturePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // 64 in from either side along the top edge, 10 high.
    m_dragStrip->setGeometry(64, 0, std::max(0, width() - 128), 10);
}
