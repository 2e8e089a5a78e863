#include "Brindlewick/shell/window/MainWindow.h"

#include <QEvent>
#include <QWindowStateChangeEvent>

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
}

void MainWindow::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange:
        // Only changes made while the window is on the screen count: on its
        // way to the taskbar the window system may report it for a moment
        // without the maximised or full screen state it keeps.
        if (isMinimized() || static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowMinimized))
            break;
        m_restoredState = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        if (isFullScreen() != m_fullScreen) {
            m_fullScreen = isFullScreen();
            Q_EMIT fullScreenChanged(m_fullScreen);
        }
        break;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        Q_EMIT appearanceChanged();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Q_EMIT geometryChanged();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Q_EMIT geometryChanged();
}
