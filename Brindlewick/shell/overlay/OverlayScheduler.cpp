/*
 * Implements the overlay's clock and delayed actions with Qt's elapsed timer and single-shot
 * timers. Each handle owns its timer and keeps no link to the scheduler, so it may outlive it.
 */
#include "Brindlewick/shell/overlay/OverlayScheduler.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class QtOverlayTimer : public OverlayTimer {
public:
    QtOverlayTimer(std::chrono::milliseconds delay, std::function<void()> action)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        // Qt's default coarse timers may be about 5% off, some 11 ms in 220.
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, std::move(action));
        m_timer->start(delay);
    }

    // The action may drop its own handle while it runs, inside the timer's
    // signal: the timer goes once that has returned.
    ~QtOverlayTimer() override
    {
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};

class MainOverlayScheduler : public OverlayScheduler {
public:
    MainOverlayScheduler() { m_elapsed.start(); }

    std::chrono::milliseconds now() const override { return std::chrono::milliseconds(m_elapsed.elapsed()); }

    std::unique_ptr<OverlayTimer> after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        return std::make_unique<QtOverlayTimer>(delay, std::move(action));
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

// Each call makes a new scheduler whose clock starts at zero, so times from two of them must not
// be compared.
std::shared_ptr<OverlayScheduler> OverlayScheduler::main()
{
    return std::make_shared<MainOverlayScheduler>();
}
