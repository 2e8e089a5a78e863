#pragma once

#include "Brindlewick/store/BWSnapshot.h"
#include "platform/WidgetPlugin.h"

namespace widgets {

// One timeline entry: the day to show from `date` on, and whether a task may
// be ticked from the widget.
class BWWidgetEntry final : public platform::WidgetEntry {
public:
    BWWidgetEntry(platform::Instant date, BWSnapshot snapshot, bool canMutate)
        : m_date(date)
        , m_snapshot(std::move(snapshot))
        , m_canMutate(canMutate)
    {
    }

    platform::Instant instant() const { return m_date; }
    QDateTime date() const override { return m_date.toDateTime(); }
    const BWSnapshot& snapshot() const { return m_snapshot; }
    bool canMutate() const { return m_canMutate; }

    bool operator==(const BWWidgetEntry& other) const
    {
        return m_date == other.m_date && m_snapshot == other.m_snapshot && m_canMutate == other.m_canMutate;
    }

private:
    platform::Instant m_date;
    BWSnapshot m_snapshot;
    bool m_canMutate;
};

} // namespace widgets
