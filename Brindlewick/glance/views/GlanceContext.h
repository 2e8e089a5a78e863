#pragma once

#include "Brindlewick/service/mapping/BWCalendar.h"
#include "Brindlewick/style/palette/GlancePalette.h"
#include "platform/LocaleText.h"

#include <QLocale>
#include <QString>
#include <functional>

// What every glance view needs besides the model: the palette of the
// current theme, the user's calendar and locale for dates and times, and the
// quick-capture shortcut's description for the capture field's hint. The
// glance view sets the calendar from the model's clock at every rebuild, so
// times follow a change of the time zone.
struct GlanceContext {
    GlancePalette palette;
    BWCalendar calendar = BWCalendar::system();
    QLocale locale = platform::LocaleText::user();
    std::function<QString()> shortcutHint = [] { return QString(); };
};
