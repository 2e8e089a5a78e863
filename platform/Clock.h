#pragma once

#include "platform/Instant.h"

#include <QCalendar>
#include <QTimeZone>
#include <memory>

namespace platform {

// The time, time zone and calendar that day computations use. Injected so
// that tests pin them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    virtual QTimeZone timeZone() const = 0;
    virtual QCalendar calendar() const { return QCalendar(QCalendar::System::Gregorian); }

    // The system's clock in the user's time zone.
    static std::shared_ptr<Clock> system();
};

// A clock that stands still until told to move. For tests and tools.
class FixedClock : public Clock {
public:
    explicit FixedClock(Instant now, QTimeZone zone = QTimeZone::utc())
        : m_now(now)
        , m_zone(std::move(zone))
    {
    }
    Instant now() const override { return m_now; }
    QTimeZone timeZone() const override { return m_zone; }

    void setNow(Instant now) { m_now = now; }
    void advance(double seconds) { m_now = m_now.addingSeconds(seconds); }
    void setTimeZone(QTimeZone zone) { m_zone = std::move(zone); }

private:
    Instant m_now;
    QTimeZone m_zone;
};

} // namespace platform
