#include "Brindlewick/shell/settings/SettingsSection.h"

#include <QPainter>

QPalette::ColorRole SettingsSection::cardRole(const QPalette& palette)
{
    return palette.color(QPalette::Base).lightness() >= palette.color(QPalette::Window).lightness() ? QPalette::Base
                                                                                                    : QPalette::Window;
}

QPalette::ColorRole SettingsSection::backgroundRole(const QPalette& palette)
{
    return cardRole(palette) == QPalette::Base ? QPalette::Window : QPalette::Base;
}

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
    painter.setBrush(palette().color(cardRole(palette())));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}
