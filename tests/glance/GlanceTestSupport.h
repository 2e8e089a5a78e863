/*
 * Runs delayed actions on a virtual clock that starts at zero. Scheduled entries wait in a map
 * sorted by due time, and advance() takes them out one by one, moving the clock along. The map and
 * the returned handle share each entry, so a handle can cancel at any moment and may outlive the
 * scheduler. Destroying the handle cancels too, so a caller must hold it for as long as the action
 * should be able to run.
 */
#pragma once

#include "Brindlewick/glance/GlanceScheduler.h"
#include "support/PromisedDataSource.h"

#include <map>
#include <memory>
#include <utility>

// A scheduler whose time moves only when the test says so.
class ManualScheduler : public GlanceScheduler {
public:
    std::unique_ptr<GlanceTimer> after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        auto entry = std::make_shared<Entry>(Entry{m_now + delay, std::move(action)});
        // The sequence number keeps keys unique, so two actions due at the same moment both stay
        // and run in the order they were scheduled.
        m_entries.insert({{entry->due, m_sequence++}, entry});
        return std::make_unique<Handle>(entry);
    }

    // Runs, in order of their time, every action due within `delay`.
    void advance(std::chrono::milliseconds delay)
    {
        const std::chrono::milliseconds until = m_now + delay;
        while (!m_entries.empty() && m_entries.begin()->first.first <= until) {
            const std::shared_ptr<Entry> entry = m_entries.begin()->second;
            m_entries.erase(m_entries.begin());
            // The clock stops at each due time, so delays asked for inside an action count from
            // there: in advance(100), an action due at 40 that schedules another in 30 sees that
            // one run at 70, within the same call.
            m_now = entry->due;
            if (!entry->cancelled) {
                entry->cancelled = true;
                entry->action();
            }
        }
        m_now = until;
    }

    // Actions still waiting to run.
    int waiting() const
    {
        int count = 0;
        for (const auto& [key, entry] : m_entries)
            count += entry->cancelled ? 0 : 1;
        return count;
    }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> action;
        bool cancelled = false;
    };
    struct Handle : GlanceTimer {
        explicit Handle(std::shared_ptr<Entry> entry)
            : entry(std::move(entry))
        {
        }
        ~Handle() override { cancel(); }
        void cancel() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };

    std::chrono::milliseconds m_now{0};
    quint64 m_sequence = 0;
    std::map<std::pair<std::chrono::milliseconds, quint64>, std::shared_ptr<Entry>> m_entries;
};
