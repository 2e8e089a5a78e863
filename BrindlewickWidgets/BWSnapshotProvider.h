#pragma once

#include "BrindlewickWidgets/BWWidgetEntry.h"
#include "platform/Clock.h"
#include "platform/WidgetPlugin.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace widgets {

// The instants at which some widget's content can change within six hours:
// now first, then meeting starts and ends and open tasks' due times and
// due + 1800 s, strictly increasing, at most 24.
QList<platform::Instant> timelineDates(const BWSnapshot& snapshot, platform::Instant now);

// Gives every widget its entries from the snapshot file. Keeps nothing
// between calls: each call reads the file and asks whether a data source can
// be made (from the secret store, afresh).
class BWSnapshotProvider final : public platform::WidgetProvider {
public:
    struct Sources {
        std::shared_ptr<platform::Clock> clock = platform::Clock::system();
        std::function<std::optional<BWSnapshot>()> readSnapshot;
        std::function<bool()> canMakeDataSource;
    };
    // The production sources: the system clock, readSnapshotFile and makeDataSource.
    static Sources defaultSources();

    explicit BWSnapshotProvider(Sources sources = defaultSources());

    static constexpr double reloadInterval = 900;
    static constexpr double horizon = 21600;
    static constexpr qsizetype maximumEntries = 24;

    platform::WidgetEntryPtr placeholder() const override;
    platform::WidgetEntryPtr snapshot(bool isPreview) const override;
    platform::WidgetTimeline timeline() const override;

private:
    BWWidgetEntry previewEntry() const;
    Sources m_sources;
};

} // namespace widgets
