/*
 * Builds the list that describes each widget to the host: its kind, translated name and
 * description, and size family.
 */
#include "BrindlewickWidgets/WidgetConfigurations.h"

#include <QCoreApplication>

namespace widgets {

QList<platform::WidgetKind> widgetConfigurations()
{
    using platform::WidgetFamily;
    // The texts are looked up on each call, so a translator must be installed before the call for
    // its language to appear in the list.
    const auto tr = [](const char* text) { return QCoreApplication::translate("BrindlewickWidgets", text); };
    return {
        {WidgetKinds::today, tr("Today"), tr("Today's tasks. Check them off right here."), WidgetFamily::large},
        {WidgetKinds::upNext, tr("Up next"), tr("The next thing to do, and a button to mark it done."),
         WidgetFamily::small},
        {WidgetKinds::capture, tr("Quick capture"), tr("Say it, or save a note, link or file. We'll sort it."),
         WidgetFamily::small},
        {WidgetKinds::brief, tr("Morning brief"), tr("What matters today, in time order."), WidgetFamily::large},
        {WidgetKinds::inbox, tr("Inbox"), tr("What's new, and what needs you."), WidgetFamily::small},
    };
}

} // namespace widgets
