/*
 * Fills just the region each paint event reports, since an opaque widget gets no background from
 * Qt and must cover every pixel itself.
 */
#include "Brindlewick/shell/window/MainContentView.h"

#include <QPaintEvent>
#include <QPainter>

MainContentView::MainContentView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MainContentView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void MainContentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backgroundColor);
}
