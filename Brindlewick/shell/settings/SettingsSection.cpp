/*
 * Paints a settings group's card and reserves the padding around its content.
 */
#include "Brindlewick/shell/settings/SettingsSection.h"

#include <QPainter>

SettingsSection::SettingsSection(QWidget* parent)
    : QWidget(parent)
{
    setContentsMargins(padding, padding - 2, padding, padding - 2);
}

void SettingsSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::AlternateBase));
    // The 1-pixel pen is centred on the path, so a 100-pixel card is outlined from 0.5 to 99.5 to
    // keep its border sharp and unclipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}
