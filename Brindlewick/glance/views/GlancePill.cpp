/*
 * Makes a pill button at the shared height that takes keyboard focus by Tab and by click.
 */
#include "Brindlewick/glance/views/GlancePill.h"

GlancePillButton* glancePill(GlancePillButton::Kind kind, const GlancePalette& palette, const QString& title,
                             QWidget* parent)
{
    auto* pill = new GlancePillButton(kind, palette, title, parent);
    pill->setControlHeight(glancePillHeight);
    pill->setFocusPolicy(Qt::StrongFocus);
    return pill;
}
