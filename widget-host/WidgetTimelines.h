#pragma once

#include "platform/Clock.h"
#include "platform/WidgetPlugin.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <memory>

namespace host {

// The timelines of the placed kinds: asks each kind's provider for a
// timeline, keeps the entry in force, moves to the next entry at its date and
// asks again at the reload date. Reload requests that arrive together are
// served by one pass. Lives on the main thread.
class WidgetTimelines : public QObject {
    Q_OBJECT
public:
    // Requests within this window share one pass.
    static constexpr int coalescingMilliseconds = 200;

    explicit WidgetTimelines(std::shared_ptr<platform::Clock> clock = platform::Clock::system(),
                             QObject* parent = nullptr);

    // Follows `kind` with `provider`, asking for its first timeline now.
    void follow(const QString& kind, std::shared_ptr<platform::WidgetProvider> provider);
    void unfollow(const QString& kind);
    bool follows(const QString& kind) const { return m_kinds.contains(kind); }

    // The entry in force for `kind`, or nothing.
    platform::WidgetEntryPtr entry(const QString& kind) const;
    const platform::WidgetTimeline* timeline(const QString& kind) const;

    // How long until the next entry or reload date, over all kinds; -1 when
    // nothing is due.
    qint64 msecsUntilNextChange() const;
    int reloadPasses() const { return m_passes; }

public Q_SLOTS:
    // Asks every provider anew, once for all requests of the window.
    void requestReloadAll();
    // Looks at the clock again: moves to entries whose date has come and
    // reloads timelines whose reload date has passed.
    void updateEntries();

Q_SIGNALS:
    // The entry in force of `kind` changed (a new entry, or a new timeline).
    void entryChanged(const QString& kind);
    void reloadedAll();

private:
    struct Followed {
        std::shared_ptr<platform::WidgetProvider> provider;
        platform::WidgetTimeline timeline;
        platform::WidgetEntryPtr inForce;
    };
    void reloadAllNow();
    void load(const QString& kind, Followed& followed);
    void select(const QString& kind, Followed& followed);
    void schedule();

    std::shared_ptr<platform::Clock> m_clock;
    QHash<QString, Followed> m_kinds;
    QTimer m_nextChange;
    QTimer m_coalesce;
    int m_passes = 0;
};

} // namespace host
