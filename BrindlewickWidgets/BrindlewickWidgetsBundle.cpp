/*
 * Connects the widget host to the widgets: it lists the kinds, hands out a provider and a view for
 * each, and runs the intents behind their buttons. The host calls start with its services and the
 * plug-in folder; the services pointer is kept for later reloads and the folder is used to
 * register the fonts. Providers and views are made anew for each request, so the host pointer is
 * the only state held here.
 */
#include "BrindlewickWidgets/BrindlewickWidgetsBundle.h"

#include "Brindlewick/store/SnapshotFile.h"
#include "BrindlewickWidgets/BWSnapshotProvider.h"
#include "BrindlewickWidgets/BriefWidgetView.h"
#include "BrindlewickWidgets/CaptureWidgetView.h"
#include "BrindlewickWidgets/InboxWidgetView.h"
#include "BrindlewickWidgets/TodayWidgetView.h"
#include "BrindlewickWidgets/UpNextWidgetView.h"
#include "BrindlewickWidgets/WidgetActions.h"
#include "BrindlewickWidgets/WidgetConfigurations.h"
#include "BrindlewickWidgets/WidgetPalette.h"

#include <QDir>

namespace widgets {

void BrindlewickWidgetsBundle::start(platform::WidgetHostServices* host, const QString& pluginFolder)
{
    m_host = host;
    WidgetPalette::registerFonts(QDir(pluginFolder).filePath(fontsFolderName));
}

QList<platform::WidgetKind> BrindlewickWidgetsBundle::kinds() const
{
    return widgetConfigurations();
}

platform::WidgetStyle BrindlewickWidgetsBundle::style(platform::WidgetScheme scheme) const
{
    const WidgetPalette palette(scheme == platform::WidgetScheme::dark);
    return {palette.background(),
            palette.primaryText(),
            palette.secondaryText(),
            palette.primaryText(),
            palette.onPrimaryFill(),
            WidgetPalette::font(WidgetFace::newsreaderMedium, 20.5),
            WidgetPalette::font(WidgetFace::geistRegular, 12),
            WidgetPalette::font(WidgetFace::geistMedium, 12)};
}

// Checks the same list that kinds() returns, so provider() accepts exactly the announced kinds.
bool BrindlewickWidgetsBundle::offers(const QString& kind) const
{
    for (const platform::WidgetKind& configuration : widgetConfigurations()) {
        if (configuration.kind == kind)
            return true;
    }
    return false;
}

std::shared_ptr<platform::WidgetProvider> BrindlewickWidgetsBundle::provider(const QString& kind) const
{
    if (!offers(kind))
        return nullptr;
    // The kinds share one provider type; what differs between them is the view.
    return std::make_shared<BWSnapshotProvider>();
}

// This chain is separate from widgetConfigurations(): a kind added there needs a branch here too,
// or it would have a provider but a null view.
std::shared_ptr<platform::WidgetView> BrindlewickWidgetsBundle::view(const QString& kind) const
{
    if (kind == WidgetKinds::today)
        return std::make_shared<TodayWidgetView>();
    if (kind == WidgetKinds::upNext)
        return std::make_shared<UpNextWidgetView>();
    if (kind == WidgetKinds::capture)
        return std::make_shared<CaptureWidgetView>();
    if (kind == WidgetKinds::brief)
        return std::make_shared<BriefWidgetView>();
    if (kind == WidgetKinds::inbox)
        return std::make_shared<InboxWidgetView>();
    return nullptr;
}

platform::WidgetEntryPtr BrindlewickWidgetsBundle::entryAt(const QDateTime& date, const QString& snapshotFile) const
{
    // An empty path selects the default snapshot file. If nothing can be read, the placeholder day
    // stands in, so the entry is never null.
    const QString path = snapshotFile.isEmpty() ? snapshotFileURL() : snapshotFile;
    BWSnapshot day = readSnapshot(path).value_or(placeholderSnapshot());
    return std::make_shared<BWWidgetEntry>(platform::Instant::fromDateTime(date), std::move(day), canMakeDataSource());
}

// The intent is taken by value so that it lives in the coroutine's frame while the task is
// suspended. A name that matches neither intent returns the default result.
QCoro::Task<platform::WidgetIntentResult> BrindlewickWidgetsBundle::runIntent(platform::WidgetIntent intent)
{
    platform::WidgetIntentResult result;
    if (intent.name == ToggleTaskIntent::name) {
        IntentEnvironment environment;
        // The pointer is copied so that the callback captures it instead of this bundle. If start
        // has not supplied a host, the reload is skipped.
        platform::WidgetHostServices* host = m_host;
        environment.reloadAllTimelines = [host] {
            if (host)
                host->reloadAllTimelines();
        };
        const ToggleTaskIntent toggle(intent.parameter.toString());
        co_await toggle.perform(std::move(environment));
    } else if (intent.name == OpenDeepLinkIntent::name) {
        // The link is not opened here: its URL goes back in the result for the host.
        result.openURL = OpenDeepLinkIntent(intent.parameter.toUrl()).perform();
    }
    co_return result;
}

} // namespace widgets
