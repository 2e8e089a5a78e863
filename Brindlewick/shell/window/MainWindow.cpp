#include "Brindlewick/shell/window/MainWindow.h"

#include <QEvent>

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
}

void MainWindow::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange:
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
