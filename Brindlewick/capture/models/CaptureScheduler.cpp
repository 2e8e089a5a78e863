#include "Brindlewick/capture/models/CaptureScheduler.h"

#include <QTimer>

namespace {

// Owns a QTimer. A handle may be destroyed from inside its own action (the
// meter's tick stops the recording, the close hides the panel): the timer is
// then deleted once the event loop is back, never under its own signal.
class TimerHandle : public CaptureScheduler::Handle {
public:
    TimerHandle(std::chrono::milliseconds interval, bool singleShot, std::function<void()> action)
        : m_timer(new QTimer)
        , m_firing(std::make_shared<bool>(false))
    {
        // Precise: the meter's 50 ms would drift by up to 5% on a coarse timer.
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(singleShot);
        m_timer->setInterval(interval);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [firing = m_firing, action = std::move(action)] {
            const std::shared_ptr<bool> keep = firing; // the handle may go during the action
            *keep = true;
            action();
            *keep = false;
        });
        m_timer->start();
    }

    ~TimerHandle() override
    {
        m_timer->stop();
        if (*m_firing)
            m_timer->deleteLater();
        else
            delete m_timer;
    }

    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

private:
    QTimer* m_timer;
    const std::shared_ptr<bool> m_firing;
};

class QtCaptureScheduler : public CaptureScheduler {
public:
    std::unique_ptr<Handle> repeating(std::chrono::milliseconds period, std::function<void()> action) override
    {
        return std::make_unique<TimerHandle>(period, false, std::move(action));
    }
    std::unique_ptr<Handle> once(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        return std::make_unique<TimerHandle>(delay, true, std::move(action));
    }
};

} // namespace

std::shared_ptr<CaptureScheduler> CaptureScheduler::system()
{
    static const std::shared_ptr<CaptureScheduler> scheduler = std::make_shared<QtCaptureScheduler>();
    return scheduler;
}
