/*
 * Keeps a timeline for each followed kind, together with the entry that the clock puts in force.
 * load() fetches a timeline and leaves the choice of entry to select(), which signals
 * entryChanged. Following a kind, a coalesced reload and the change timer all lead there, and each
 * then calls schedule(), which sets one timer for the soonest date over all kinds.
 */
#include "widget-host/WidgetTimelines.h"

#include "widget-host/TimelinePolicy.h"

namespace host {

namespace {
QDateTime toDateTime(platform::Instant instant)
{
    return instant.toDateTime();
}
} // namespace

WidgetTimelines::WidgetTimelines(std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    m_nextChange.setSingleShot(true);
    m_nextChange.setTimerType(Qt::CoarseTimer);
    connect(&m_nextChange, &QTimer::timeout, this, &WidgetTimelines::updateEntries);
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(coalescingMilliseconds);
    connect(&m_coalesce, &QTimer::timeout, this, &WidgetTimelines::reloadAllNow);
}

void WidgetTimelines::follow(const QString& kind, std::shared_ptr<platform::WidgetProvider> provider)
{
    if (!provider)
        return;
    // A kind already followed gets the new provider in place of its old one and is loaded again.
    Followed& followed = m_kinds[kind];
    followed.provider = std::move(provider);
    load(kind, followed);
    schedule();
}

void WidgetTimelines::unfollow(const QString& kind)
{
    m_kinds.remove(kind);
    // Without the removed kind the next date may be later, or there may be none, which stops the
    // timer.
    schedule();
}

platform::WidgetEntryPtr WidgetTimelines::entry(const QString& kind) const
{
    const auto it = m_kinds.constFind(kind);
    return it == m_kinds.cend() ? nullptr : it->inForce;
}

// The pointer reaches into m_kinds: a reload changes what it shows, and follow() or unfollow() may
// leave it dangling.
const platform::WidgetTimeline* WidgetTimelines::timeline(const QString& kind) const
{
    const auto it = m_kinds.constFind(kind);
    return it == m_kinds.cend() ? nullptr : &it->timeline;
}

void WidgetTimelines::requestReloadAll()
{
    // Not restarted: a steady stream of requests still gets a pass per window.
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

void WidgetTimelines::reloadAllNow()
{
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it)
        load(it.key(), it.value());
    // Counted before the signal, so a listener to reloadedAll() already sees this pass in
    // reloadPasses().
    ++m_passes;
    schedule();
    Q_EMIT reloadedAll();
}

void WidgetTimelines::load(const QString& kind, Followed& followed)
{
    followed.timeline = followed.provider->timeline();
    // Forgetting the old entry makes select() announce the new one even if the provider returns
    // the very same entry object.
    followed.inForce = nullptr;
    select(kind, followed);
}

void WidgetTimelines::select(const QString& kind, Followed& followed)
{
    const qsizetype index = entryInForce(followed.timeline, toDateTime(m_clock->now()));
    const platform::WidgetEntryPtr entry = index < 0 ? nullptr : followed.timeline.entries.at(index);
    if (entry == followed.inForce)
        return;
    followed.inForce = entry;
    Q_EMIT entryChanged(kind);
}

void WidgetTimelines::updateEntries()
{
    const QDateTime now = toDateTime(m_clock->now());
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it) {
        // A reload date equal to now counts as passed. One reading of the clock serves this test
        // for every kind.
        if (it->timeline.reloadAfter.isValid() && it->timeline.reloadAfter <= now)
            load(it.key(), it.value());
        else
            select(it.key(), it.value());
    }
    schedule();
}

// With the next entry 5 s away and a reload date 3 s away this gives 3000; a date already past
// gives 0, which keeps -1 free to mean that nothing is due.
qint64 WidgetTimelines::msecsUntilNextChange() const
{
    const QDateTime now = toDateTime(m_clock->now());
    std::optional<QDateTime> soonest;
    for (const Followed& followed : m_kinds) {
        for (const std::optional<QDateTime>& candidate :
             {nextEntryDate(followed.timeline, now),
              followed.timeline.reloadAfter.isValid() ? std::optional(followed.timeline.reloadAfter) : std::nullopt}) {
            if (candidate && (!soonest || *candidate < *soonest))
                soonest = candidate;
        }
    }
    if (!soonest)
        return -1;
    return std::max<qint64>(0, now.msecsTo(*soonest));
}

// The timer is set 1 ms past the date, so 3000 becomes 3001, and is capped at the largest int,
// about 24.8 days. Firing too early does no harm: updateEntries() finds nothing due and schedules
// the rest of the wait.
void WidgetTimelines::schedule()
{
    const qint64 wait = msecsUntilNextChange();
    if (wait < 0) {
        m_nextChange.stop();
        return;
    }
    // Timers drift over long waits and sleep; a later look at the clock
    // (wake, time-zone change) puts things right.
    m_nextChange.start(int(std::min<qint64>(wait + 1, std::numeric_limits<int>::max())));
}

} // namespace host
